#pragma once

#include <QSet>
#include <QString>

// The check marks of the calibration tab's recordings, kept by file name in the program's
// settings, so that a recording the user left out of the run stays out across a restart as it
// does within a session. Only the unchecked names are kept: a recording new to the list comes
// checked.
class CalibrationMarks
{
public:
    static QSet<QString> unchecked();
    // A recording removed is set checked: one made later under its name comes checked.
    static void set_checked(const QString& name, bool checked);

private:
    static void store(const QSet<QString>& names);
};
