/*
 * Fills a QSensors for an IMU and writes the user's choices back as fields of 16-bit registers.
 * build_graded() is the full path: setup() for the common fields, then the option lists, then
 * find() and set_grade() for the ranges of the reported model. The write functions that take an
 * index check it against the options added here, so a setting without options is not written.
 * Options and ranges are appended, so the builders expect lists that are still empty.
 */
#include "ImuRegisterLayout.h"

#include "FamilySettings.h"

void ImuRegisterLayout::setup(QSensors& sensor, int type, const QStringList& interrupt_names, uint8_t interrupt_mask,
                              const QStringList& rates, uint8_t default_rate_index, int decimation_limit,
                              const QString& base_rate)
{
    sensor.type = type;
    // The axis masks have one bit per axis, so 0x07 means all three. QPayload later uses the same
    // masks to choose the columns of a data row.
    sensor.accel_axes = 0x07;
    sensor.accel_axis_count = 3;
    sensor.gyro_axes = 0x07;
    sensor.gyro_axis_count = 3;
    sensor.interrupt_mask = interrupt_mask;
    sensor.interrupt_names = interrupt_names;
    sensor.has_temperature = 1;
    sensor.has_register_map = 1;
    sensor.samples_per_packet = 1;
    // Has to name the entry "1000" of `rates` to agree with the default rate set next; in
    // rates_2000() that is index 1.
    sensor.default_rate_index = default_rate_index;
    sensor.default_sample_rate = 1000.0;
    sensor.rate_texts = rates;
    sensor.data_bits = 16;
    sensor.decimation_min = 0;
    sensor.decimation_max = decimation_limit;
    sensor.has_sample_rate = 0;
    sensor.has_data_rate = 1;
    // The base rate is fixed, so its option has a text but no value or mask.
    FamilySettings::add_texts(sensor.settings[QSensors::slot_data_rate], {base_rate});
}

const ImuRegisterLayout::Grade* ImuRegisterLayout::build_graded(QSensors& sensor, int type,
                                                                 const QStringList& interrupt_names,
                                                                 uint8_t interrupt_mask, const Grade* grades,
                                                                 int count, bool burst)
{
    setup(sensor, type, interrupt_names, interrupt_mask, rates_2000(), 1, decimation_max, QStringLiteral("2000"));
    // Without burst the data type and data bits slots get no options here, so write_data_type()
    // and write_data_bits() then find no valid index and send nothing.
    if (burst) {
        FamilySettings::activate(sensor, {QSensors::slot_accel_range, QSensors::slot_gyro_range,
                                          QSensors::slot_data_rate, QSensors::slot_data_type,
                                          QSensors::slot_data_bits, QSensors::slot_fir_filter});
        add_burst_options(sensor);
    } else {
        FamilySettings::activate(sensor, {QSensors::slot_accel_range, QSensors::slot_gyro_range,
                                          QSensors::slot_data_rate, QSensors::slot_fir_filter});
    }
    add_fir_options(sensor);
    // Uses the model text already stored in the sensor, which therefore has to be set before this
    // call.
    const Grade* grade = find(grades, count, sensor.model);
    if (grade) {
        // The temperature figures are scale 0.1, offset 0, and the limits -40 and 105.
        set_grade(sensor, *grade, {0.1, 0, -40, 105});
        sensor.detection_message = sensor.model + QStringLiteral(" Sensor detected.");
    }
    return grade;
}

QStringList ImuRegisterLayout::rates_2000()
{
    return {QStringLiteral("2000"), QStringLiteral("1000"), QStringLiteral("500"), QStringLiteral("200"),
            QStringLiteral("100"),  QStringLiteral("50"),   QStringLiteral("20"),  QStringLiteral("10")};
}

void ImuRegisterLayout::add_burst_options(QSensors& sensor)
{
    // Both settings share one register. Their masks, 0x0100 and 0x0200, do not overlap, so one can
    // change without the other.
    QSensors::Setting_t& data_type = sensor.settings[QSensors::slot_data_type];
    data_type.address = burst_register;
    FamilySettings::add_option(data_type, QStringLiteral("Accelerometer and Gyroscope"), 0x0000, 0x0100);
    FamilySettings::add_option(data_type, QStringLiteral("Delta velocity and Delta angle"), 0x0100, 0x0100);
    QSensors::Setting_t& data_bits = sensor.settings[QSensors::slot_data_bits];
    data_bits.address = burst_register;
    FamilySettings::add_option(data_bits, QStringLiteral("16-bit burst data"), 0x0000, 0x0200);
    FamilySettings::add_option(data_bits, QStringLiteral("32-bit burst data"), 0x0200, 0x0200);
}

void ImuRegisterLayout::add_fir_options(QSensors& sensor)
{
    QSensors::Setting_t& fir = sensor.settings[QSensors::slot_fir_filter];
    fir.address = fir_register;
    // Size n stands for 2^n taps: size 0 reads "1 tap", size 6 reads "64 taps". The size equals
    // the option index, which is why write_fir() can send the index itself.
    for (int size = 0; size <= 6; ++size) {
        const int taps = 1 << size;
        FamilySettings::add_option(fir,
                                   QStringLiteral("filter size: %1, %2 %3")
                                       .arg(size)
                                       .arg(taps)
                                       .arg(taps == 1 ? QStringLiteral("tap") : QStringLiteral("taps")),
                                   uint16_t(size), 7);
    }
}

const ImuRegisterLayout::Grade* ImuRegisterLayout::find(const Grade* grades, int count, const QString& model)
{
    // The first match wins. The result points into the caller's table and is valid as long as that
    // table is.
    for (int i = 0; i < count; ++i)
        if (model == QLatin1String(grades[i].name))
            return &grades[i];
    return nullptr;
}

void ImuRegisterLayout::set_grade(QSensors& sensor, const Grade& grade, const Temperature& temperature)
{
    sensor.model_code = grade.model_code;
    sensor.accel_scale = grade.accel_scale;
    // One limit gives a symmetric range: 40 becomes -40 to 40.
    sensor.accel_min = -grade.accel_limit;
    sensor.accel_max = grade.accel_limit;
    sensor.gyro_scale = grade.gyro_scale;
    sensor.gyro_min = -grade.gyro_limit;
    sensor.gyro_max = grade.gyro_limit;
    sensor.temperature_scale = temperature.scale;
    sensor.temperature_offset = temperature.offset;
    sensor.temperature_min = temperature.min;
    sensor.temperature_max = temperature.max;
    // Appends a range, so a sensor that already has a grade needs clear_grades() first, or the old
    // range stays listed beside the new one.
    add_grade_range(sensor, grade);
}

void ImuRegisterLayout::add_grade_range(QSensors& sensor, const Grade& grade)
{
    QSensors::Range_t& record = FamilySettings::add_range(sensor);
    record.accel_min = -grade.accel_limit;
    record.accel_max = grade.accel_limit;
    record.accel_scale = grade.accel_scale;
    record.gyro_min = -grade.gyro_limit;
    record.gyro_max = grade.gyro_limit;
    record.gyro_scale = grade.gyro_scale;
    // Decoded as UTF-8, so that a text may hold signs beyond ASCII such as plus-minus.
    FamilySettings::add_texts(sensor.settings[QSensors::slot_accel_range], {QString::fromUtf8(grade.accel_text)});
    FamilySettings::add_texts(sensor.settings[QSensors::slot_gyro_range], {QString::fromUtf8(grade.gyro_text)});
}

void ImuRegisterLayout::clear_grades(QSensors& sensor)
{
    // Each record holds an accel and a gyro range together, so both slots have to be emptied along
    // with the records.
    FamilySettings::clear_ranges(sensor, {QSensors::slot_accel_range, QSensors::slot_gyro_range});
}

void ImuRegisterLayout::write_data_type(QSensors& sensor, uint8_t index)
{
    // The index is the bit itself: option 1 sets bit 8, the same as its stored value 0x0100.
    if (FamilySettings::is_option(sensor, QSensors::slot_data_type, index))
        emit sensor.write_reg_bits_16(burst_register, index, 8, 8);
}

void ImuRegisterLayout::write_data_bits(QSensors& sensor, uint8_t index)
{
    if (FamilySettings::is_option(sensor, QSensors::slot_data_bits, index))
        emit sensor.write_reg_bits_16(burst_register, index, 9, 9);
}

void ImuRegisterLayout::write_fir(QSensors& sensor, uint8_t index)
{
    // Indexes 0 to 6 pass. The value 7 would fit the three bits but names no option, so it is not
    // sent.
    if (FamilySettings::is_option(sensor, QSensors::slot_fir_filter, index))
        emit sensor.write_reg_bits_16(fir_register, index, 0, 2);
}

void ImuRegisterLayout::write_decimation(QSensors& sensor, uint16_t address, int value)
{
    // The value is not compared with decimation_min and decimation_max here; that is left to the
    // caller. Both maxima, 1999 and 7999, fit 16 bits, so within them the stored value and the
    // register agree.
    sensor.decimation = value;
    emit sensor.write_reg_16(address, static_cast<uint16_t>(value));
}
