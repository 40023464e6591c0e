#pragma once

// The coefficient tables of the geomagnetic model (read-only data, nT and nT/year), one row per
// epoch in the order g(1,0), g(1,1), h(1,1), g(2,0), g(2,1), h(2,1), g(2,2), h(2,2), ...
class GeomagneticCoefficients
{
public:
    static constexpr int definitive_count = 10;        // 1945, 1950, ..., 1990
    static constexpr int main_field_count = 7;         // 1965, 1975, 1980, ..., 2000
    static constexpr int main_field_values = 120;      // degree 10
    static constexpr int secular_variation_values = 80;  // degree 8

    static constexpr int definitive_epoch(int row) { return 1945 + 5 * row; }
    static constexpr int main_field_epoch(int row) { return row == 0 ? 1965 : 1970 + 5 * row; }

    // Definitive main-field models.
    static const float definitive[definitive_count][main_field_values];
    // Main-field models as issued for each epoch.
    static const float main_field[main_field_count][main_field_values];
    // Predictive secular variation of each main-field model.
    static const float secular_variation[main_field_count][secular_variation_values];
};
