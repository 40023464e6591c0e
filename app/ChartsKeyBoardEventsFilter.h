#pragma once

#include <QMainWindow>

class Ui_MainWindow;

// Event filter on every chart view: hands every event of a watched object
// whose parent is on screen to the main window, and lets the event go on unchanged.
class ChartsKeyBoardEventsFilter : public QMainWindow
{
    Q_OBJECT

public:
    explicit ChartsKeyBoardEventsFilter(Ui_MainWindow* ui);
    ~ChartsKeyBoardEventsFilter() override;

    // The main window's form; kept, not used.
    Ui_MainWindow* ui;

signals:
    bool keyBoardEventFilterTriggered(QObject* object, QEvent* event);

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
};
