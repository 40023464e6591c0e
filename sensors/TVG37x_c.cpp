/*
 * Describes single-axis analog gyroscopes whose parts differ in limits, scales and model code, all
 * held in one table. The constructor loads the first entry, and select_model looks up the chosen
 * name and loads its entry in the same way. No sensor registers are involved: self test goes out
 * as a pin byte, and the sample rate goes through the shared analog helper.
 */
#include "TVG37x_c.h"

#include "AnalogPinLayout.h"
#include "FamilySettings.h"

namespace {

// The table fills these fields by position, so their order must match its rows. A scale is the
// volts per count divided by the sensitivity: 2.5 / 2^23 is about 2.98e-7 V, and at 0.0035 V per
// deg/s that gives the 8.51e-5 of the TVG371.
struct Model
{
    const char* name;
    int model_code;
    double gyro_limit;
    double gyro_scale;
    double temperature_scale;
    double temperature_offset;
    double temperature_max;
};

// Scales from the 2.5 V span of the 24-bit ADC: the rate sensitivity in V per deg/s, the
// temperature sensitivity in V per degC.
const Model models[] = {
    {"TVG371", 49, 450, 8.514949253627233e-05, 6.622738308376736e-05, -253.6, 105},
    {"TVG374", 50, 2000, 0.0005960464477539062, 6.622738308376736e-05, -253.6, 175},
    {"TVG379", 52, 50000, 0.0059604644775390625, 6.622738308376736e-05, -253.6, 105},
    {"TVG376", 51, 300, 6.622738308376736e-05, 5.9604644775390625e-05, -265.0, 105},
};

// The self-test lines are pins 0 (ST1) and 1 (ST2) of the board's sensor-control byte.
constexpr uint8_t self_test_pins = 0x03;

// Writes the limits and scale twice, as the current values of the sensor and as its one range
// record, so both have to be kept equal. It adds a range instead of replacing one, so a caller
// that switches parts must clear the old range first.
void set_model(QSensors& sensor, const Model& m)
{
    sensor.model_code = m.model_code;
    sensor.gyro_scale = m.gyro_scale;
    sensor.gyro_min = -m.gyro_limit;
    sensor.gyro_max = m.gyro_limit;
    sensor.temperature_scale = m.temperature_scale;
    sensor.temperature_offset = m.temperature_offset;
    sensor.temperature_min = -40;
    sensor.temperature_max = m.temperature_max;
    QSensors::Range_t& record = FamilySettings::add_range(sensor);
    record.gyro_min = -m.gyro_limit;
    record.gyro_max = m.gyro_limit;
    record.gyro_scale = m.gyro_scale;
    FamilySettings::add_texts(sensor.settings[QSensors::slot_gyro_range],
                              {FamilySettings::plus_minus(QString::number(m.gyro_limit) + QStringLiteral("°/s"))});
}

}  // namespace

TVG37x_c::TVG37x_c(const QString& model_name)
{
    model = model_name;
    type = 27;
    gyro_axes = 0x01;
    gyro_axis_count = 1;
    has_temperature = 1;
    has_register_map = 0;
    samples_per_packet = 64;
    has_sample_rate = 1;
    has_data_rate = 0;
    default_sample_rate = 1000.0;
    settings[slot_sample_rate].title = QStringLiteral("(ADC) Sample Rate (Hz)");
    settings[slot_filter_type].title = QStringLiteral("Filter Type");
    FamilySettings::activate(*this, {slot_gyro_range, slot_self_test, slot_sample_rate, slot_filter_type});

    // Until the user picks the part, the object is the TVG371.
    set_model(*this, models[0]);
    rate_texts = {QStringLiteral("64000"), QStringLiteral("32000"), QStringLiteral("16000"),
                  QStringLiteral("8000"),  QStringLiteral("4000"),  QStringLiteral("2000"),
                  QStringLiteral("1000"),  QStringLiteral("500"),   QStringLiteral("250")};
    // Index 6 is "1000", matching default_sample_rate; it is also the last of the seven rates
    // offered below, so shortening that list would leave the default outside it.
    default_rate_index = 6;
    // The ADC offers the rates down to 1000 Hz.
    FamilySettings::add_texts(settings[slot_sample_rate], rate_texts.mid(0, 7));
    detection_message = QStringLiteral("TVG37x detected. Please select your sensor.");
    detection_is_warning = 1;

    Setting_t& self_test = settings[slot_self_test];
    // The values are the pin bits themselves, ST1 in bit 0 and ST2 in bit 1; enabling both is not
    // offered.
    FamilySettings::add_option(self_test, QStringLiteral("ST1 & ST2 disable"), 0, 3);
    FamilySettings::add_option(self_test, QStringLiteral("ST1 enable & ST2 disable"), 1, 3);
    FamilySettings::add_option(self_test, QStringLiteral("ST1 disable & ST2 enable"), 2, 3);
    Setting_t& filter = settings[slot_filter_type];
    FamilySettings::add_option(filter, QStringLiteral("Sinc5 filter"), 0, 1);
    FamilySettings::add_option(filter, QStringLiteral("Wideband filter"), 1, 1);
}

void TVG37x_c::select_model(const QString& family_name, const QString& model_name)
{
    model = model_name;
    family = family_name;
    FamilySettings::clear_ranges(*this, {slot_gyro_range});
    // A name that is not in the table matches nothing, so the model code, scales and limits stay
    // those of the previous part.
    for (const Model& m : models) {
        if (model_name == QLatin1String(m.name)) {
            set_model(*this, m);
            break;
        }
    }
    FamilySettings::keep_index_in_range(*this, {slot_gyro_range});
}

void TVG37x_c::apply_self_test(int code, uint8_t pins)
{
    // Only the two self-test bits change and the other pins keep the state passed in: pins 0x0D
    // with code 2 become 0x0C | 2 = 0x0E. The option check comes first because the code is merged
    // without a mask.
    if (FamilySettings::is_option(*this, slot_self_test, code))
        emit set_pins(uint8_t((pins & ~self_test_pins) | code));
}

// The board's ADC rate code is the rate in kHz minus one, as for the other analog families.
void TVG37x_c::apply_sample_rate(uint8_t index)
{
    AnalogPinLayout::write_sample_rate(*this, index);
}
