#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// A six-axis IMU on the emulated board held in a known motion: slow sines of acceleration and
// rate and a drifting temperature, in physical units, and the codes a part of a given grade
// puts in its sample blocks for them. The grades' sensitivities are the sensors' own (their
// data sheets), kept here apart from the program's tables so that a wrong scale there shows.
class EmuImuMotion
{
public:
    struct Grade
    {
        const char* family;
        const char* model;
        int type;
        double accel_lsb;           // m/s2 per LSB of a 32-bit word; a 16-bit word is its upper half
        double gyro_lsb;            // deg/s per LSB of a 32-bit word
        double temperature_lsb;     // degC per LSB
        double temperature_offset;  // degC at code 0
    };

    // The grade of a part, or null when the emulator does not know it.
    static const Grade* grade(const QString& family, const QString& model);

    // Sample `index`: acceleration in m/s2 and rate in deg/s per axis, temperature in degC.
    static double accel(int index, int axis);
    static double gyro(int index, int axis);
    static double temperature(int index);

    // The codes of sample `index` in the block order of the grade's type (the triad the block
    // starts with first, then the other, then the temperature), for 16- or 32-bit words.
    static QList<int32_t> codes(const Grade& grade, int index, int data_bits);

    // One code in physical units: a decoded value lies within half of it of the physical one.
    static double accel_step(const Grade& grade, int data_bits);
    static double gyro_step(const Grade& grade, int data_bits);
    static double temperature_step(const Grade& grade);
};
