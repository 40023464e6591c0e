/*
 * Describes the TVI812 and TVI817 six-axis IMUs from a table of grades, with the accelerometer
 * limits converted to g: 392 m/s2 is about 40 g and 78.3 m/s2 about 8 g. The constructor lets
 * build_graded set up the object by model name, and the apply methods forward to the shared
 * register writers.
 */
#include "TVI81x_c.h"

#include "Gravity.h"
#include "ImuRegisterLayout.h"

#include <iterator>

namespace {

using Grade = ImuRegisterLayout::Grade;

// Limits in g of 392 and 78.3 m/s2.
const Grade grades[] = {
    {"TVI812", 36, 1.8687208643058245e-07, 392 / g_in_ms2, 1.52587890625e-06, 2000, "±392m/s2", "±2000°/s"},
    {"TVI817_1Q", 37, 3.7384033203125e-08, 78.3 / g_in_ms2, 9.5367431640625e-08, 125, "±78.3m/s2", "±125°/s"},
    {"TVI817_2Q", 38, 3.7384033203125e-08, 78.3 / g_in_ms2, 3.814697265625e-07, 500, "±78.3m/s2", "±500°/s"},
    {"TVI817_3Q", 39, 3.7384033203125e-08, 78.3 / g_in_ms2, 1.52587890625e-06, 2000, "±78.3m/s2", "±2000°/s"},
};

}  // namespace

TVI81x_c::TVI81x_c(const QString& model_name)
{
    model = model_name;
    // The last argument asks for the burst options for the whole family, as each grade in the
    // table has 32-bit scales.
    ImuRegisterLayout::build_graded(*this, 21, {QStringLiteral("DRDY")}, 0x01, grades, int(std::size(grades)), true);
}

void TVI81x_c::apply_decimation(int value)
{
    ImuRegisterLayout::write_decimation(*this, ImuRegisterLayout::decimation_register, value);
}

void TVI81x_c::apply_data_type(uint8_t index)
{
    ImuRegisterLayout::write_data_type(*this, index);
}

void TVI81x_c::apply_data_bits(uint8_t index)
{
    ImuRegisterLayout::write_data_bits(*this, index);
}

void TVI81x_c::apply_fir_filter(uint8_t index)
{
    ImuRegisterLayout::write_fir(*this, index);
}
