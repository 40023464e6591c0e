/*
 * Stores the unchecked names as one list under a single settings entry. Each change reads the
 * list, alters it and writes it back whole, with no copy kept between calls.
 */
#include "CalibrationMarks.h"

#include <QSettings>
#include <QStringList>

#include "FirmwareKey.h"

namespace {

const QString entry = QStringLiteral("calibration/unchecked_recordings");

// The program's settings, where the firmware key's path is named too.
QSettings program_settings()
{
    return QSettings(QString::fromLatin1(FirmwareKey::settings_organisation),
                     QString::fromLatin1(FirmwareKey::settings_application));
}

}  // namespace

QSet<QString> CalibrationMarks::unchecked()
{
    const QStringList names = program_settings().value(entry).toStringList();
    return QSet<QString>(names.begin(), names.end());
}

void CalibrationMarks::set_checked(const QString& name, bool checked)
{
    QSet<QString> names = unchecked();
    // remove() tells whether the name was there and has then already taken it out, so only the
    // other case has work left below.
    const bool changed = checked ? names.remove(name) : !names.contains(name);
    if (!changed)
        return;
    if (!checked)
        names.insert(name);
    store(names);
}

void CalibrationMarks::store(const QSet<QString>& names)
{
    // A set has no fixed order; sorting makes equal sets store equal lists.
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    QSettings settings = program_settings();
    if (sorted.isEmpty())
        settings.remove(entry);
    else
        settings.setValue(entry, sorted);
}
