#include "EventFilterTarget.h"

#include <QWidget>

bool EventFilterTarget::parent_visible(QObject* watched)
{
    // An object without a parent widget (or one being taken apart) has nothing to be seen in.
    auto* parent = watched ? qobject_cast<QWidget*>(watched->parent()) : nullptr;
    return parent && parent->isVisible();
}
