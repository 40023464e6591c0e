/*
 * Relays a watched object's events through a signal.
 */
#include "FileListsMouseEventsFilter.h"

#include "EventFilterTarget.h"

FileListsMouseEventsFilter::FileListsMouseEventsFilter(Ui_MainWindow* ui)
    : QMainWindow(nullptr)
    , ui(ui)
{
}

FileListsMouseEventsFilter::~FileListsMouseEventsFilter() = default;

bool FileListsMouseEventsFilter::eventFilter(QObject* obj, QEvent* event)
{
    // Directly connected slots run inside this emit, while the event pointer is still valid.
    if (EventFilterTarget::parent_visible(obj))
        emit mouseEventFilterTriggered(obj, event);
    return false;
}
