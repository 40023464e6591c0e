#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// The sensor on the board's socket: identity, channels, scales, rates and the 29 setting
// slots. Family classes fill the fields in their constructors and override the setting
// operations they support; every operation turns a chosen option into register-write
// requests, emitted as signals. The base operations do nothing, so callers may call any
// operation on any family.
class QSensors : public QObject
{
    Q_OBJECT

public:
    // One configurable setting. Where masks is not empty it has one entry per option, as has
    // values; option j is current when (register AND masks[j]) == values[j].
    struct Setting_t
    {
        uint16_t address = 0;
        QList<uint16_t> masks;
        QList<uint16_t> values;
        QStringList options;
        uint8_t index = 0;
        QString title;
    };

    // One option of a range setting. Note the order: {min, max, scale} here, while the sensor
    // object keeps {scale, min, max}.
    struct Range_t
    {
        double accel_min = 0, accel_max = 0, accel_scale = 0;
        double angular_accel_min = 0, angular_accel_max = 0, angular_accel_scale = 0;
        double gyro_min = 0, gyro_max = 0, gyro_scale = 0;
        double temperature_min = 0, temperature_max = 0, temperature_scale = 0, temperature_offset = 0;
        double external_adc_min = 0, external_adc_max = 0, external_adc_scale = 0;
    };

    // One family of the board's sensor report with its model names.
    struct Family_t
    {
        QString name;
        QStringList models;
    };

    // The fixed meaning of each setting slot; setters, register sync and the board's
    // filter-type report address slots by these numbers.
    enum Slot : int {
        slot_operating_mode = 0,
        slot_accel_range = 1,
        slot_angular_accel_range = 2,
        slot_gyro_range = 3,
        slot_sample_rate = 4,
        slot_data_rate = 5,
        slot_data_type = 6,
        slot_data_bits = 7,
        slot_temperature = 8,
        slot_external_adc = 9,
        slot_self_test = 10,
        slot_self_test_x = 11,
        slot_self_test_y = 12,
        slot_self_test_z = 13,
        slot_high_pass_filter_x = 14,
        slot_low_pass_filter_x = 15,
        slot_iir_filter_x = 16,
        slot_high_pass_filter_y = 17,
        slot_low_pass_filter_y = 18,
        slot_iir_filter_y = 19,
        slot_high_pass_filter_z = 20,
        slot_low_pass_filter_z = 21,
        slot_iir_filter_z = 22,
        slot_high_pass_filter = 23,
        slot_low_pass_filter = 24,
        slot_iir_filter = 25,
        slot_fir_filter = 26,
        slot_high_pass_filter_path = 27,
        slot_filter_type = 28,
    };
    static constexpr int setting_count = 29;

    explicit QSensors(QObject* parent = nullptr);
    ~QSensors() override;

    // Deletes the range records and empties the list (families rebuild it on a model change).
    void clear_accel_ranges();

    // Setting operations; the base versions do nothing.
    virtual void select_model(const QString& family, const QString& model);
    virtual void apply_operating_mode(uint8_t index, uint8_t pins);
    virtual void apply_accel_range(uint8_t index, uint8_t pins);
    virtual void apply_self_test(int code, uint8_t pins);
    virtual void apply_sample_rate(uint8_t index);
    virtual void apply_data_rate(uint8_t index);
    virtual void apply_decimation(int value);
    virtual void apply_data_type(uint8_t index);
    virtual void apply_data_bits(uint8_t index);
    virtual void apply_temperature(uint8_t index);
    virtual void apply_external_adc(uint8_t index);
    virtual void apply_high_pass_filter(int code);
    virtual void apply_high_pass_filter_path(uint8_t index);
    virtual void apply_low_pass_filter(int code);
    virtual void apply_iir_filter(int code);
    virtual void apply_fir_filter(uint8_t index);

    int type = 0;
    int model_code = 0;
    QString model;
    QString family;
    // Families and models of the board's sensor report; owned by this object.
    std::unique_ptr<QList<Family_t>> catalogue;
    QStringList interrupt_names;
    uint8_t delta_output = 0;
    uint8_t angular_accel_axes = 0;
    uint8_t accel_axes = 0;
    uint8_t gyro_axes = 0;
    uint8_t interrupt_mask = 0;
    uint8_t has_temperature = 0;
    uint8_t has_external_adc = 0;
    uint8_t has_register_map = 0;
    uint8_t accel_axis_count = 0;
    uint8_t gyro_axis_count = 0;
    uint8_t angular_accel_axis_count = 0;
    uint8_t samples_per_packet = 0;
    double accel_scale = 0, accel_min = 0, accel_max = 0;
    double angular_accel_scale = 0, angular_accel_min = 0, angular_accel_max = 0;
    double gyro_scale = 0, gyro_min = 0, gyro_max = 0;
    double temperature_scale = 0, temperature_min = 0, temperature_max = 0, temperature_offset = 0;
    double external_adc_scale = 0, external_adc_min = 0, external_adc_max = 0;
    double default_sample_rate = 0;
    double sample_rate = 1.0;
    int decimation_min = 0;
    int decimation_max = 0;
    int decimation_default = 0;
    int decimation = 0;
    uint8_t has_sample_rate = 0;
    uint8_t has_data_rate = 0;
    QString detection_message;
    uint8_t detection_is_warning = 0;
    QStringList rate_texts;
    uint8_t default_rate_index = 0;
    // One record per option of the range setting; the records are owned by this object.
    QList<Range_t*> accel_ranges;
    uint8_t data_bits = 0;
    // The slots this family shows, in display order; they point into settings.
    QList<Setting_t*> active_settings;
    Setting_t settings[setting_count];

signals:
    void write_reg(uint8_t address, uint8_t value);
    void write_reg_bits(uint8_t address, uint8_t value, uint8_t start_bit, uint8_t stop_bit);
    void write_reg_mask(uint8_t address, uint8_t value, uint8_t mask);
    void write_reg_16(uint16_t address, uint16_t value);
    void write_reg_bits_16(uint16_t address, uint16_t value, uint8_t start_bit, uint8_t stop_bit);
    void write_reg_mask_16(uint16_t address, uint16_t value, uint16_t mask);
    void set_pins(uint8_t value);
    void set_sample_rate(uint8_t value);
    void set_data_rate(uint8_t value);

private:
    Q_DISABLE_COPY_MOVE(QSensors)
};
