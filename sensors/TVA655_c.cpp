/*
 * Builds the TVA655 settings and turns the user's choices into register writes. A choice for the
 * self test or a filter arrives as one code with four bits per axis; each nibble is an option
 * index that is looked up and written to that axis's own register. The option lists made in the
 * constructor and the writes of the self test, high-pass and IIR filters draw on the same tables,
 * so entries and texts have to stay in the same order.
 */
#include "TVA655_c.h"

#include "AccelRegisterLayout.h"
#include "Gravity.h"

namespace {

// Self-test register of the X axis; Y and Z follow two apart, each axis's filter register
// right after its self-test register.
constexpr uint8_t self_test_x = 132;
constexpr uint8_t filter_x = 133;

// A (value, mask) pair per option of one filter.
struct Masked
{
    uint8_t value;
    uint8_t mask;
};

// Disabling clears only the enable bit and keeps the corner bits.
constexpr Masked high_pass[] = {{0x00, 0x80}, {0x80, 0xB0}, {0x90, 0xB0}, {0xA0, 0xB0}, {0xB0, 0xB0}};
// The enable bit is 0x40 and the corner sits in 0x0C. The masks 0xB0 of the high-pass, 0x4C of the
// IIR and 3 of the low-pass filter do not overlap, so writing one filter leaves the other two
// alone.
constexpr Masked iir[] = {{0x00, 0x40}, {0x40, 0x4C}, {0x44, 0x4C}, {0x48, 0x4C}, {0x4C, 0x4C}};
// The fourth option, the AC self test, has the value 4 and not 3, so the option index cannot be
// written directly.
constexpr uint8_t self_test_values[] = {0, 1, 2, 4};

// The option index of one axis in a per-axis code.
int axis_index(int code, int axis)
{
    // Code 0x210 yields 0 for X, 1 for Y and 2 for Z.
    return (code >> (4 * axis)) & 0x0F;
}

// Filter registers come out as 133, 135 and 137, interleaved with the self-test registers 132, 134
// and 136.
uint8_t axis_register(uint8_t x_register, int axis)
{
    return uint8_t(x_register + 2 * axis);
}

// With the high-pass table, code 0x210 writes 0x00 under mask 0x80 to register 133, 0x80 under
// 0xB0 to 135 and 0x90 under 0xB0 to 137. N is taken from the array itself, so an index past its
// end, such as 15, skips that axis and the others are still written.
template <std::size_t N>
void write_masked(QSensors& sensor, int code, const Masked (&options)[N])
{
    for (int axis = 0; axis < 3; ++axis) {
        const int index = axis_index(code, axis);
        if (index < int(N))
            emit sensor.write_reg_mask(axis_register(filter_x, axis), options[index].value, options[index].mask);
    }
}

// The pointer carries no length: the table must hold at least as many entries as there are texts,
// five for both filters.
void add_filter_options(QSensors::Setting_t& setting, const QStringList& texts, const Masked* options)
{
    for (int i = 0; i < texts.size(); ++i)
        AccelRegisterLayout::add_option(setting, texts.at(i), options[i].value, options[i].mask);
}

}  // namespace

TVA655_c::TVA655_c(const QString& model_name)
{
    model = model_name;
    type = 15;
    model_code = 0;
    accel_axes = 0x07;
    accel_axis_count = 3;
    has_register_map = 1;
    samples_per_packet = 60;
    has_sample_rate = 0;
    has_data_rate = 1;
    default_sample_rate = 750.0;
    rate_texts = {QStringLiteral("48000"), QStringLiteral("24000"), QStringLiteral("12000"), QStringLiteral("6000"),
                  QStringLiteral("3000"),  QStringLiteral("1500"),  QStringLiteral("750"),   QStringLiteral("375")};
    // Index 6 is "750" in rate_texts and has to agree with default_sample_rate.
    default_rate_index = 6;
    detection_message = QStringLiteral("TVA655 Sensor detected.");
    detection_is_warning = 0;

    // At 500 counts per g the 16 g limit is 8000 counts.
    accel_scale = g_in_ms2 / 500;
    accel_min = -16;
    accel_max = 16;
    // The one range has a record equal to the scale triple, so that choosing it is a choice
    // like any other (stored, committed) and copies the same triple.
    auto* range_record = new Range_t;
    range_record->accel_min = accel_min;
    range_record->accel_max = accel_max;
    range_record->accel_scale = accel_scale;
    accel_ranges.append(range_record);
    Setting_t& range = settings[slot_accel_range];
    range.options << AccelRegisterLayout::range_text(16);

    Setting_t& data_rate = settings[slot_data_rate];
    data_rate.title = QStringLiteral("(MCU-I2S) Data Rate (Hz)");
    data_rate.options << QStringLiteral("48000");

    // The Y axis lists its positive self test first; the values follow the list position.
    const char* const self_tests[3][3] = {
        {"X Axis Self Test Disabled", "X Axis Negetive Self Test", "X Axis Positive Self Test"},
        {"Y Axis Self Test Disabled", "Y Axis Positive Self Test", "Y Axis Negetive Self Test"},
        {"Z Axis Self Test Disabled", "Z Axis Negetive Self Test", "Z Axis Positive Self Test"},
    };
    const char axis_names[] = {'X', 'Y', 'Z'};
    const QStringList high_pass_texts = {QStringLiteral("Disabled"), QStringLiteral("29.8 Hz"),
                                         QStringLiteral("7.46 Hz"), QStringLiteral("1.85 Hz"),
                                         QStringLiteral("0.46 Hz")};
    const QStringList low_pass_texts = {QStringLiteral("7668 Hz"), QStringLiteral("3829 Hz"),
                                        QStringLiteral("1914 Hz"), QStringLiteral("957 Hz")};
    const QStringList iir_texts = {QStringLiteral("Disabled"), QStringLiteral("5002 Hz"), QStringLiteral("2501 Hz"),
                                   QStringLiteral("1250 Hz"), QStringLiteral("625 Hz")};
    active_settings = {&range};
    for (int axis = 0; axis < 3; ++axis) {
        // Adding the axis number needs the X, Y and Z self-test slots to be consecutive; the
        // filter slots below are listed one by one instead.
        Setting_t& self_test = settings[slot_self_test_x + axis];
        self_test.address = axis_register(self_test_x, axis);
        for (int i = 0; i < 3; ++i)
            AccelRegisterLayout::add_option(self_test, QString::fromLatin1(self_tests[axis][i]), self_test_values[i],
                                            7);
        AccelRegisterLayout::add_option(self_test, QStringLiteral("%1 Axis AC Self Test").arg(axis_names[axis]),
                                        self_test_values[3], 7);
        active_settings << &self_test;
    }
    active_settings << &data_rate;
    // Each axis's three filters share its filter register: high-pass in bits 7, 5 and 4, IIR
    // in bits 6, 3 and 2, low-pass in bits 1 and 0.
    const int high_pass_slots[] = {slot_high_pass_filter_x, slot_high_pass_filter_y, slot_high_pass_filter_z};
    const int low_pass_slots[] = {slot_low_pass_filter_x, slot_low_pass_filter_y, slot_low_pass_filter_z};
    const int iir_slots[] = {slot_iir_filter_x, slot_iir_filter_y, slot_iir_filter_z};
    for (int axis = 0; axis < 3; ++axis) {
        const uint16_t address = axis_register(filter_x, axis);
        Setting_t& hpf = settings[high_pass_slots[axis]];
        Setting_t& lpf = settings[low_pass_slots[axis]];
        Setting_t& iir_filter = settings[iir_slots[axis]];
        hpf.address = lpf.address = iir_filter.address = address;
        add_filter_options(hpf, high_pass_texts, high_pass);
        // The low-pass filter has no "Disabled" entry and needs no table: the list position 0 to 3
        // is the two-bit field value.
        for (int i = 0; i < low_pass_texts.size(); ++i)
            AccelRegisterLayout::add_option(lpf, low_pass_texts.at(i), uint16_t(i), 3);
        add_filter_options(iir_filter, iir_texts, iir);
        active_settings << &hpf << &lpf << &iir_filter;
    }
}

void TVA655_c::apply_self_test(int code, uint8_t)
{
    for (int axis = 0; axis < 3; ++axis) {
        const int index = axis_index(code, axis);
        // A nibble can reach 15 but the value table has four entries; a larger index leaves the
        // axis as it is.
        if (index < 4)
            emit write_reg_bits(axis_register(self_test_x, axis), self_test_values[index], 0, 2);
    }
}

void TVA655_c::apply_high_pass_filter(int code)
{
    write_masked(*this, code, high_pass);
}

void TVA655_c::apply_low_pass_filter(int code)
{
    for (int axis = 0; axis < 3; ++axis) {
        const int index = axis_index(code, axis);
        // Indexes above 3 do not fit into bits 0-1 and send nothing for that axis.
        if (index < 4)
            emit write_reg_bits(axis_register(filter_x, axis), uint8_t(index), 0, 1);
    }
}

void TVA655_c::apply_iir_filter(int code)
{
    write_masked(*this, code, iir);
}
