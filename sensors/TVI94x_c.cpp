/*
 * Describes the TVI942, TVI945 and TVI948 six-axis IMUs from a table of grades. The constructor
 * passes the table to build_graded, and the apply methods forward the chosen index or value to the
 * shared register writers.
 */
#include "TVI94x_c.h"

#include "ImuRegisterLayout.h"

#include <iterator>

namespace {

using Grade = ImuRegisterLayout::Grade;

// The gyro values depend on the suffix alone: the _2Q scale is a quarter of the _3Q one,
// 1.52587890625e-06 / 4 = 3.814697265625e-07, although 450 is not a quarter of 2000.
const Grade grades[] = {
    {"TVI942_2Q", 43, 3.7307739257812495e-08, 8, 3.814697265625e-07, 450, "±8g", "±450°/s"},
    {"TVI942_3Q", 44, 3.7307739257812495e-08, 8, 1.52587890625e-06, 2000, "±8g", "±2000°/s"},
    {"TVI945_2Q", 45, 1.865386962890625e-07, 14, 3.814697265625e-07, 450, "±14g", "±450°/s"},
    {"TVI945_3Q", 46, 1.865386962890625e-07, 14, 1.52587890625e-06, 2000, "±14g", "±2000°/s"},
    {"TVI948_2Q", 47, 1.865386962890625e-07, 40, 3.814697265625e-07, 450, "±40g", "±450°/s"},
    {"TVI948_3Q", 48, 1.865386962890625e-07, 40, 1.52587890625e-06, 2000, "±40g", "±2000°/s"},
};

}  // namespace

TVI94x_c::TVI94x_c(const QString& model_name)
{
    model = model_name;
    // Two interrupt names go with two mask bits, 0x03; keep names and mask in step.
    ImuRegisterLayout::build_graded(*this, 23, {QStringLiteral("DR"), QStringLiteral("WM")}, 0x03, grades,
                                    int(std::size(grades)), true);
}

void TVI94x_c::apply_decimation(int value)
{
    ImuRegisterLayout::write_decimation(*this, ImuRegisterLayout::decimation_register, value);
}

void TVI94x_c::apply_data_type(uint8_t index)
{
    ImuRegisterLayout::write_data_type(*this, index);
}

void TVI94x_c::apply_data_bits(uint8_t index)
{
    ImuRegisterLayout::write_data_bits(*this, index);
}

void TVI94x_c::apply_fir_filter(uint8_t index)
{
    ImuRegisterLayout::write_fir(*this, index);
}
