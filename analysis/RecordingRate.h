#pragma once

#include <QString>

#include <optional>

// The status text shown when a PC recording starts: the rate the sensor samples at, read from
// the configuration tree's rate combos. Which combo counts depends on the rates the family
// offers and on whether the data-ready rate paces the samples.
class RecordingRate
{
public:
    bool sensor = false;  // false: no sensor object, no text
    bool has_sample_rate = false;
    bool has_data_rate = false;
    bool drdy_pacing = false;
    // The texts of the "Sample_Rate" and "Data_Rate" combos, unset when the tree has none.
    std::optional<QString> sample_rate_text;
    std::optional<QString> data_rate_text;
    // The tree's first combo, which stands in for a missing entry; unset without combos.
    std::optional<QString> first_combo_text;
    // The family decimates its data rate; the text of the tree's decimation field.
    bool decimation_range = false;
    QString decimation_text;

    // Empty when nothing is to be shown.
    QString message() const;
};
