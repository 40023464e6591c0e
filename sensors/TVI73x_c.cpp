/*
 * Describes the TVI731 and TVI736 six-axis IMUs from a table of grades. The constructor hands the
 * table and the model name to build_graded, and the apply methods pass the user's choices to the
 * shared writers of ImuRegisterLayout. The gyro scales of the TVI736 are those of the TVI731
 * divided by 65536, for example 0.00625 / 65536 = 9.5367431640625e-08, because the same value sits
 * 16 bits higher in the longer word.
 */
#include "TVI73x_c.h"

#include "ImuRegisterLayout.h"

#include <iterator>

namespace {

using Grade = ImuRegisterLayout::Grade;

// The TVI731 scales apply to plain 16-bit words, the TVI736 scales to 32-bit words.
const Grade grades[] = {
    {"TVI731_1Q", 30, 0.0024449999999999997, 8, 0.00625, 125, "±78.3m/s2", "±125°/s"},
    {"TVI731_2Q", 31, 0.0024449999999999997, 8, 0.025, 500, "±78.3m/s2", "±500°/s"},
    {"TVI731_3Q", 32, 0.0024449999999999997, 8, 0.1, 2000, "±78.3m/s2", "±2000°/s"},
    {"TVI736_1Q", 33, 1.865386962890625e-07, 40, 9.5367431640625e-08, 125, "±78.3m/s2", "±125°/s"},
    {"TVI736_2Q", 34, 1.865386962890625e-07, 40, 3.814697265625e-07, 500, "±78.3m/s2", "±500°/s"},
    {"TVI736_3Q", 35, 1.865386962890625e-07, 40, 1.52587890625e-06, 2000, "±78.3m/s2", "±2000°/s"},
};

// Compares whole names, so a new TVI736 grade must be added here as well as to the table, or it is
// built without burst options.
bool has_burst_options(const QString& model)
{
    return model == QLatin1String("TVI736_1Q") || model == QLatin1String("TVI736_2Q") ||
           model == QLatin1String("TVI736_3Q");
}

}  // namespace

TVI73x_c::TVI73x_c(const QString& model_name)
{
    model = model_name;
    // Only the TVI736 grades have the burst-control choices.
    const bool burst = has_burst_options(model_name);
    const Grade* grade = ImuRegisterLayout::build_graded(*this, 20, {QStringLiteral("DRDY")}, 0x01, grades,
                                                         int(std::size(grades)), burst);
    // The note is appended, so it has to follow build_graded. A null grade or a TVI731 leaves the
    // message and the warning flag as they are.
    if (grade && burst) {
        detection_message += QStringLiteral(" 32bit burst are available only for firmeare rev 1.34 and above.");
        detection_is_warning = 1;
    }
}

void TVI73x_c::apply_decimation(int value)
{
    ImuRegisterLayout::write_decimation(*this, ImuRegisterLayout::decimation_register, value);
}

void TVI73x_c::apply_data_type(uint8_t index)
{
    ImuRegisterLayout::write_data_type(*this, index);
}

void TVI73x_c::apply_data_bits(uint8_t index)
{
    ImuRegisterLayout::write_data_bits(*this, index);
}

void TVI73x_c::apply_fir_filter(uint8_t index)
{
    ImuRegisterLayout::write_fir(*this, index);
}
