#include "EmuRegisterService.h"

#include "EmuBoard.h"

EmuRegisterService::EmuRegisterService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuRegisterService::requests() const
{
    return {{'S', 'U'}};
}

void EmuRegisterService::handle(const EmuFrame& request)
{
    // A request without a rate only asks for the current one.
    if (!request.payload.isEmpty())
        rate = static_cast<uint8_t>(request.payload[0]);
    board.send('S', 'U', QByteArray(1, char(rate)));
}

uint8_t EmuRegisterService::update_rate() const
{
    std::lock_guard lock(board.mutex());
    return rate;
}

void EmuRegisterService::set_update_rate(uint8_t new_rate)
{
    std::lock_guard lock(board.mutex());
    rate = new_rate;
}
