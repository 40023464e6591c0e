/*
 * Signals events whose object passes the parent_visible check; returning false keeps the filter
 * from consuming them, whatever the signal's receivers do.
 */
#include "ChartsMouseEventsFilter.h"

#include "EventFilterTarget.h"

ChartsMouseEventsFilter::ChartsMouseEventsFilter(Ui_MainWindow* ui)
    : QMainWindow(nullptr)
    , ui(ui)
{
}

ChartsMouseEventsFilter::~ChartsMouseEventsFilter() = default;

bool ChartsMouseEventsFilter::eventFilter(QObject* obj, QEvent* event)
{
    if (EventFilterTarget::parent_visible(obj))
        emit mouseEventFilterTriggered(obj, event);
    return false;
}
