#pragma once

#include <QMainWindow>

class Ui_MainWindow;

// Event filter on the viewport of every chart view: hands every event of a watched object
// whose parent is on screen to the main window, and lets the event go on unchanged.
class ChartsMouseEventsFilter : public QMainWindow
{
    Q_OBJECT

public:
    explicit ChartsMouseEventsFilter(Ui_MainWindow* ui);
    ~ChartsMouseEventsFilter() override;

    // The main window's form; kept, not used.
    Ui_MainWindow* ui;

signals:
    bool mouseEventFilterTriggered(QObject* object, QEvent* event);

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
};
