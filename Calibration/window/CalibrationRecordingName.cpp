/*
 * Builds recording names and reads the model back out of them. The stamp format in of() and the
 * pattern in model_of() describe the same form and must change together.
 */
#include "CalibrationRecordingName.h"

#include <QRegularExpression>

QString CalibrationRecordingName::of(const QString& model_text, const QDateTime& when)
{
    return model_part(model_text) + QStringLiteral("_CRD") + when.toString(QStringLiteral("_yyyy-MM-dd_hh-mm-ss"))
           + QStringLiteral(".csv");
}

QString CalibrationRecordingName::model_of(const QString& file_name)
{
    // What of() writes after the model part.
    static const QRegularExpression name(QStringLiteral("^(.+)_CRD_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.csv$"));
    const QRegularExpressionMatch match = name.match(file_name);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString CalibrationRecordingName::model_part(const QString& model_text)
{
    QString part;
    part.reserve(model_text.size());
    for (const QChar c : model_text) {
        const bool unsafe = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
                            || c.category() == QChar::Other_Control;
        // Each refused character becomes one '_': "A/B:1" gives "A_B_1".
        part += unsafe ? QLatin1Char('_') : c;
    }
    // Runs after the loop, on pairs of dots: "A..B" gives "A_B", while a single dot stays.
    return part.replace(QStringLiteral(".."), QStringLiteral("_"));
}

bool CalibrationRecordingName::same_model(const QString& a, const QString& b)
{
    // Both sides are converted, so a catalogue text "A/B" matches "a_b" taken from a file name;
    // converting a converted text again changes nothing.
    return model_part(a).compare(model_part(b), Qt::CaseInsensitive) == 0;
}
