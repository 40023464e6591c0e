/*
 * Holds one set of magnetometer settings that the host changes a byte at a time through handle()
 * and emulator code replaces whole through set_configuration(). Replies are built from the stored
 * settings, so the host reads back what was kept.
 */
#include "EmuMagnetService.h"

#include "EmuBoard.h"

EmuMagnetService::EmuMagnetService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuMagnetService::requests() const
{
    return {{'m', 'A'}, {'m', 'R'}, {'m', 'D'}, {'m', 'S'}, {'m', 'P'}, {'m', 'T'}};
}

void EmuMagnetService::handle(const EmuFrame& request)
{
    if (request.sub != 'A') {
        // A setting request without a value changes nothing and gets no answer.
        if (request.payload.isEmpty())
            return;
        const uint8_t value = uint8_t(request.payload[0]);
        uint8_t* field = nullptr;
        switch (request.sub) {
        case 'R': field = &config.range_index; break;
        case 'D': field = &config.rate_code; break;
        case 'S': field = &config.self_test; break;
        case 'P': field = &config.enabled; break;
        default: field = &config.temperature; break;
        }
        *field = request.sub == 'T' ? uint8_t(value == 0xC3 ? 1 : 0) : value;
        board.send('m', request.sub, QByteArray(1, char(*field)));
        return;
    }
    board.send('m', 'A', configuration_payload());
}

QByteArray EmuMagnetService::configuration_payload() const
{
    std::lock_guard lock(board.mutex());
    QByteArray payload;
    // Position alone identifies each byte; the default settings give 00 08 00 00 01.
    payload += char(config.range_index);
    payload += char(config.rate_code);
    payload += char(config.self_test);
    payload += char(config.temperature);
    payload += char(config.enabled);
    return payload;
}

void EmuMagnetService::set_configuration(const Configuration& configuration)
{
    std::lock_guard lock(board.mutex());
    config = configuration;
}

EmuMagnetService::Configuration EmuMagnetService::configuration() const
{
    std::lock_guard lock(board.mutex());
    return config;
}
