/*
 * Connects to a sensor object's write signals and turns each emission into one text entry, so a
 * test can run an operation and compare the whole sequence with a single string. Recording starts
 * at construction, so requests made during earlier setup are left out.
 */
#pragma once

// Test support: every request a sensor object emits, in order, as "signal(arguments)".

#include <QObject>
#include <QString>
#include <QStringList>

#include <initializer_list>

#include "QSensors.h"

class SensorWriteLog
{
public:
    explicit SensorWriteLog(QSensors& sensor)
    {
        // Each connection keeps its own copy of this helper, which holds the log's address. The
        // QObject member makes the log non-copyable, so that address stays right.
        auto add = [this](const char* name, std::initializer_list<int> args) {
            QStringList text;
            for (int arg : args)
                text << QString::number(arg);
            // Decimal arguments without blanks: address 44, value 3, bits 0 to 1 give
            // write_reg_bits(44,3,0,1).
            entries << QStringLiteral("%1(%2)").arg(QLatin1String(name), text.join(QLatin1Char(',')));
        };
        QObject::connect(&sensor, &QSensors::write_reg, &context,
                         [add](uint8_t a, uint8_t v) { add("write_reg", {a, v}); });
        QObject::connect(&sensor, &QSensors::write_reg_bits, &context, [add](uint8_t a, uint8_t v, uint8_t f, uint8_t l) {
            add("write_reg_bits", {a, v, f, l});
        });
        QObject::connect(&sensor, &QSensors::write_reg_mask, &context,
                         [add](uint8_t a, uint8_t v, uint8_t m) { add("write_reg_mask", {a, v, m}); });
        QObject::connect(&sensor, &QSensors::write_reg_16, &context,
                         [add](uint16_t a, uint16_t v) { add("write_reg_16", {a, v}); });
        QObject::connect(&sensor, &QSensors::write_reg_bits_16, &context,
                         [add](uint16_t a, uint16_t v, uint8_t f, uint8_t l) { add("write_reg_bits_16", {a, v, f, l}); });
        QObject::connect(&sensor, &QSensors::write_reg_mask_16, &context,
                         [add](uint16_t a, uint16_t v, uint16_t m) { add("write_reg_mask_16", {a, v, m}); });
        QObject::connect(&sensor, &QSensors::set_pins, &context, [add](uint8_t v) { add("set_pins", {v}); });
        QObject::connect(&sensor, &QSensors::set_sample_rate, &context, [add](uint8_t v) { add("set_sample_rate", {v}); });
        QObject::connect(&sensor, &QSensors::set_data_rate, &context, [add](uint8_t v) { add("set_data_rate", {v}); });
    }

    // Empty when nothing was emitted, which is how a test proves that an operation writes nothing.
    QString text() const { return entries.join(QStringLiteral("; ")); }
    void clear() { entries.clear(); }

    QStringList entries;

private:
    QObject context;  // the connections end with the log
};
