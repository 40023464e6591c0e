/*
 * Picks the rate text for the recording status from the rates offered and the combo texts present,
 * then wraps it as a sample rate or a data rate. An empty result means no message.
 */
#include "RecordingRate.h"

namespace {

QString sample_message(const QString& text)
{
    return QLatin1String("Recording with ") + text + QLatin1String(" Hz sample rate...");
}

QString data_message(const QString& text)
{
    return QLatin1String("Recording with ") + text + QLatin1String(" Hz data rate...");
}

} // namespace

QString RecordingRate::message() const
{
    if (!sensor)
        return QString();
    // With both rates offered, pacing decides only when both texts exist; otherwise the one
    // present is used, and the first combo never stands in.
    if (has_sample_rate && has_data_rate) {
        if (sample_rate_text && data_rate_text)
            return drdy_pacing ? data_message(*data_rate_text) : sample_message(*sample_rate_text);
        if (sample_rate_text)
            return sample_message(*sample_rate_text);
        if (data_rate_text)
            return data_message(*data_rate_text);
        return QString();
    }
    if (has_sample_rate) {
        const std::optional<QString> text = sample_rate_text ? sample_rate_text : first_combo_text;
        return text ? sample_message(*text) : QString();
    }
    if (has_data_rate) {
        const std::optional<QString> text = data_rate_text ? data_rate_text : first_combo_text;
        if (!text)
            return QString();
        if (!decimation_range)
            return data_message(*text);
        // A field that holds no integer counts as 0.
        const int decimation = decimation_text.toInt();
        // The field holds the divisor less one: rate "1000" with decimation "4" reads "(1000 /
        // 5)". The quotient is left uncomputed.
        return QLatin1String("Recording with (") + *text + QLatin1String(" / ") + QString::number(decimation + 1) +
               QLatin1String(") Hz data rate...");
    }
    return QString();
}
