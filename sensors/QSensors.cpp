/*
 * Gives each sensor object its common start and end: base titles for the setting slots on
 * construction, and release of the range records on destruction. Family classes build on this,
 * fill the remaining fields and override the operations they support. An override reports its
 * register or pin writes through the signals, while the bodies here emit nothing. The range
 * records are held by raw owning pointers, so their list must be emptied through
 * clear_accel_ranges().
 */
#include "QSensors.h"

#include <QtAlgorithms>

QSensors::QSensors(QObject* parent)
    : QObject(parent)
{
    // Base titles; slots 25 and 28 have none until a family gives them one.
    static const struct
    {
        int slot;
        const char16_t* title;
    } titles[] = {
        {slot_operating_mode, u"Operating Mode"},
        {slot_accel_range, u"Accel Range (g)"},
        {slot_angular_accel_range, u"Angular Accel Range (rad/s2)"},
        {slot_gyro_range, u"Gyro Range (\u00B0/s)"},
        {slot_self_test, u"Self Test"},
        {slot_self_test_x, u"Self Test X"},
        {slot_self_test_y, u"Self Test Y"},
        {slot_self_test_z, u"Self Test Z"},
        {slot_sample_rate, u"(MCU-Timer) Sample Rate (Hz)"},
        {slot_data_rate, u"(DRDY) Data Rate (Hz)"},
        {slot_data_type, u"Data Type"},
        {slot_data_bits, u"Data Bits"},
        {slot_temperature, u"Temp"},
        {slot_external_adc, u"External ADC"},
        {slot_high_pass_filter_x, u"High Pass Filter X"},
        {slot_low_pass_filter_x, u"Low Pass Filter X"},
        {slot_iir_filter_x, u"IIR Filter X"},
        {slot_high_pass_filter_y, u"High Pass Filter Y"},
        {slot_low_pass_filter_y, u"Low Pass Filter Y"},
        {slot_iir_filter_y, u"IIR Filter Y"},
        {slot_high_pass_filter_z, u"High Pass Filter Z"},
        {slot_low_pass_filter_z, u"Low Pass Filter Z"},
        {slot_iir_filter_z, u"IIR Filter Z"},
        {slot_high_pass_filter, u"High Pass Filter"},
        {slot_high_pass_filter_path, u"High Pass Filter Path"},
        {slot_low_pass_filter, u"Low Pass Filter"},
        {slot_fir_filter, u"FIR Filter"},
    };
    // Titles are stored by slot number, not by position in the table, so the rows may stand in any
    // order.
    for (const auto& entry : titles)
        settings[entry.slot].title = QString::fromUtf16(entry.title);
}

QSensors::~QSensors()
{
    clear_accel_ranges();
}

void QSensors::clear_accel_ranges()
{
    // qDeleteAll frees the records but leaves their pointers in the list. Without the clear() that
    // follows, the destructor would delete the same records a second time.
    qDeleteAll(accel_ranges);
    accel_ranges.clear();
}

void QSensors::select_model(const QString&, const QString&) {}
void QSensors::apply_operating_mode(uint8_t, uint8_t) {}
void QSensors::apply_accel_range(uint8_t, uint8_t) {}
void QSensors::apply_self_test(int, uint8_t) {}
void QSensors::apply_sample_rate(uint8_t) {}
void QSensors::apply_data_rate(uint8_t) {}
void QSensors::apply_decimation(int) {}
void QSensors::apply_data_type(uint8_t) {}
void QSensors::apply_data_bits(uint8_t) {}
void QSensors::apply_temperature(uint8_t) {}
void QSensors::apply_external_adc(uint8_t) {}
void QSensors::apply_high_pass_filter(int) {}
void QSensors::apply_high_pass_filter_path(uint8_t) {}
void QSensors::apply_low_pass_filter(int) {}
void QSensors::apply_iir_filter(int) {}
void QSensors::apply_fir_filter(uint8_t) {}
