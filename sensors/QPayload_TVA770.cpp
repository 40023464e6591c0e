/*
 * Decodes five words into accel, temperature and external ADC values, all left at their initial
 * state when the claim fails. Temperature and ADC are later scaled in place, so apply_scales() is
 * meant to run once per block.
 */
#include "QPayload_TVA770.h"

QPayload_TVA770::QPayload_TVA770(const std::vector<uint8_t>& payload, int type)
    : QPayloadAccelTemperature(payload, type)
{
    if (!claim(payload, 10))
        return;
    // Divisions truncate toward zero; a zero word means the channel is off.
    for (int16_t& value : raw_accel)
        value = static_cast<int16_t>(read_i16_le(payload) / 4);
    const int temperature_code = read_i16_le(payload) / 4;
    // The test is on the divided code: word 400 gives 100 and then 1285, while words -3 to 3 give
    // 0.0.
    temperature = temperature_code != 0 ? temperature_code + 1185 : 0.0;
    const int adc_code = read_i16_le(payload) / 4;
    external_adc = adc_code != 0 ? adc_code + 8192 : 0.0;
}

void QPayload_TVA770::scale_temperature(double scale)
{
    temperature = temperature * scale;
}

void QPayload_TVA770::scale_external_adc(double scale)
{
    external_adc = external_adc * scale;
}

void QPayload_TVA770::apply_scales(const Scales& scales)
{
    QPayloadAccelTemperature::apply_scales(scales);
    scale_temperature(scales.temperature);
    scale_external_adc(scales.external_adc);
}

QPayload::Samples QPayload_TVA770::sample_view() const
{
    // The base view is extended, not rebuilt; the added pointer is valid only while this object
    // lives.
    Samples view = QPayloadAccelTemperature::sample_view();
    view.external_adc = &external_adc;
    return view;
}
