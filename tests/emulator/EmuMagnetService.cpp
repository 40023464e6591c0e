#include "EmuMagnetService.h"

#include "EmuBoard.h"

EmuMagnetService::EmuMagnetService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuMagnetService::requests() const
{
    return {{'m', 'A'}};
}

void EmuMagnetService::handle(const EmuFrame&)
{
    QByteArray payload;
    payload += char(config.range_index);
    payload += char(config.rate_code);
    payload += char(config.self_test);
    payload += char(config.temperature);
    payload += char(config.enabled);
    board.send('m', 'A', payload);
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
