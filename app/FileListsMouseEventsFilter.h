#pragma once

#include <QMainWindow>

class Ui_MainWindow;

// Event filter on the viewports of the two calibration file lists: hands every event of a watched object
// whose parent is on screen to the main window, and lets the event go on unchanged.
class FileListsMouseEventsFilter : public QMainWindow
{
    Q_OBJECT

public:
    explicit FileListsMouseEventsFilter(Ui_MainWindow* ui);
    ~FileListsMouseEventsFilter() override;

    // The main window's form; kept, not used.
    Ui_MainWindow* ui;

signals:
    bool mouseEventFilterTriggered(QObject* object, QEvent* event);

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
};
