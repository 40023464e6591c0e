/*
 * Builds the file names and texts for the three recording kinds, mostly from one table indexed by
 * Kind. Default and automatic names share a stem cut from the table's default name, and sensor
 * text passes through safe_sensor_text before it joins a name. Only automatic_name reads the clock
 * member; the other functions are static.
 */
#include "RecordNames.h"

#include <QDir>

#include "UserFile.h"

namespace {

// The rows follow Kind's values 0 to 2, as the kind is the index. Each default name must end in a
// four-character suffix, which stem() cuts off.
const RecordNames::Texts kind_texts[] = {
    {"data", "Save data file", "Recorded_Data.csv", "Opening data file"},
    {"interrupts", "Save interrupt file", "Recorded_Interrupts.csv", "openning file"},
    {"magnet", "Save file", "Recorded_Magnet.csv", "Opening magnet file"},
};

// The stem every name of a kind starts with.
QString stem(RecordNames::Kind kind)
{
    QString text = QLatin1String(kind_texts[kind].browse_default);
    text.chop(4);
    return text;
}

QString folder_or_record(const QString& folder)
{
    return folder.isEmpty() ? RecordNames::record_folder() : folder;
}

} // namespace

const RecordNames::Texts& RecordNames::texts(Kind kind)
{
    return kind_texts[kind];
}

QString RecordNames::with_csv_suffix(const QString& name)
{
    return name.endsWith(QLatin1String(".csv")) ? name : name + QLatin1String(".csv");
}

QString RecordNames::safe_sensor_text(const QString& sensor)
{
    QString text = sensor;
    // Double dots go before the single characters: "../a" becomes "_/a", then "__a". A lone dot
    // stays.
    text.replace(QLatin1String(".."), QLatin1String("_"));
    for (QChar& c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return text;
}

QString RecordNames::record_folder()
{
    return QDir::currentPath() + QLatin1String("/Record");
}

QString RecordNames::automatic_folder(const QString& data_name)
{
    const qsizetype slash = data_name.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? data_name : data_name.left(slash);
    // "/a.csv" leaves an empty folder, tested separately because QDir takes an empty path as the
    // working folder.
    return QDir(folder).exists() && !folder.isEmpty() ? folder : record_folder();
}

QString RecordNames::stamp(const QDateTime& time)
{
    return time.toString(QStringLiteral("_yyyy-MM-dd_HH-mm-ss"));
}

QString RecordNames::start_default(Kind kind, const QString& sensor)
{
    if (kind == Magnet)
        return QLatin1String(kind_texts[kind].browse_default);
    return stem(kind) + QLatin1Char('_') + safe_sensor_text(sensor) + QLatin1String(".csv");
}

QString RecordNames::plain_name(Kind kind, const QString& folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kind_texts[kind].browse_default);
}

QString RecordNames::automatic_name(Kind kind, const QString& folder, const QString& sensor) const
{
    const QString sensor_part = kind == Magnet ? QString() : safe_sensor_text(sensor);
    // The stamp brings its own leading underscore: Data with sensor "A/B" gives
    // "Recorded_Data_A_B_" followed by the date.
    return folder_or_record(folder) + QLatin1Char('/') + stem(kind) + QLatin1Char('_') + sensor_part +
           stamp(clock()) + QLatin1String(".csv");
}

const char* const RecordNames::shared_file_title = "One file for two outputs";

QString RecordNames::shared_file(const std::array<QString, 3>& names)
{
    // The names stand in Kind order. Pairs are tried as 0-1, 0-2, 1-2, and only the first clash is
    // reported.
    for (int first = 0; first < 3; ++first) {
        for (int second = first + 1; second < 3; ++second) {
            if (names[first].isEmpty() || names[second].isEmpty() || !UserFile::same_file(names[first], names[second]))
                continue;
            // One arg() call fills all places at once, so a "%1" inside a file name is not
            // replaced.
            return QStringLiteral("The %1 file \"%2\" and the %3 file \"%4\" are one file, %5. Give each a name "
                                  "of its own; nothing was written.")
                .arg(QLatin1String(kind_texts[first].kind_word), names[first],
                     QLatin1String(kind_texts[second].kind_word), names[second], UserFile::target(names[second]));
        }
    }
    return QString();
}
