/*
 * Relays a watched object's events as a signal while its parent widget is visible.
 */
#include "FileListsKeyBoardEventsFilter.h"

#include "EventFilterTarget.h"

FileListsKeyBoardEventsFilter::FileListsKeyBoardEventsFilter(Ui_MainWindow* ui)
    : QMainWindow(nullptr)
    , ui(ui)
{
}

FileListsKeyBoardEventsFilter::~FileListsKeyBoardEventsFilter() = default;

bool FileListsKeyBoardEventsFilter::eventFilter(QObject* obj, QEvent* event)
{
    if (EventFilterTarget::parent_visible(obj))
        emit keyBoardEventFilterTriggered(obj, event);
    // False lets Qt go on to deliver the event.
    return false;
}
