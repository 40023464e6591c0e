#pragma once

class QObject;

// The one rule of the window's event filters: an event of a watched object is handed on only
// while the object's parent widget is on screen (shown itself, with every ancestor shown).
class EventFilterTarget
{
public:
    static bool parent_visible(QObject* watched);
};
