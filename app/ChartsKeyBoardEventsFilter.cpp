/*
 * Emits a signal for events that pass the parent_visible check, and returns false so that Qt still
 * delivers each event to its object.
 */
#include "ChartsKeyBoardEventsFilter.h"

#include "EventFilterTarget.h"

ChartsKeyBoardEventsFilter::ChartsKeyBoardEventsFilter(Ui_MainWindow* ui)
    : QMainWindow(nullptr)
    , ui(ui)
{
}

ChartsKeyBoardEventsFilter::~ChartsKeyBoardEventsFilter() = default;

bool ChartsKeyBoardEventsFilter::eventFilter(QObject* obj, QEvent* event)
{
    if (EventFilterTarget::parent_visible(obj))
        emit keyBoardEventFilterTriggered(obj, event);
    return false;
}
