#pragma once

#include "EmuService.h"

// The board's magnetometer: answers the configuration request ('m','A') with
// range index, rate code, self test, temperature sensor, enabled. Each setting request
// ('m','R' range index, 'm','D' rate code, 'm','S' self test, 'm','P' enable, 'm','T'
// temperature sensor sent as 0xC2 off / 0xC3 on) is stored and answered with the same
// sub-command and the stored byte (the temperature sensor as 0 or 1).
class EmuMagnetService : public EmuService
{
public:
    struct Configuration
    {
        uint8_t range_index = 0;  // 0 .. 3 for 4, 8, 12, 16 gauss
        uint8_t rate_code = 0x08;  // 10 Hz
        uint8_t self_test = 0;
        uint8_t temperature = 0;
        uint8_t enabled = 1;
    };

    explicit EmuMagnetService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    void set_configuration(const Configuration& configuration);
    Configuration configuration() const;
    // The payload of the configuration reply ('m','A') for the settings in force.
    QByteArray configuration_payload() const;

private:
    Configuration config;
};
