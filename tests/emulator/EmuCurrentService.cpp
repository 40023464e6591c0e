#include "EmuCurrentService.h"

#include "EmuBoard.h"

EmuCurrentService::EmuCurrentService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuCurrentService::requests() const
{
    return {{'c', 0xCA}};
}

void EmuCurrentService::handle(const EmuFrame& request)
{
    const uint8_t asked = request.payload.isEmpty() ? 0 : uint8_t(request.payload[0]);
    QByteArray reply;
    if (asked == 0) {
        const bool measuring = measurement_mode >= 2;
        reply += char(measuring ? 0 : measurement_mode);
        EmuFrame::append_u32(reply, measuring ? current_na : 0);
    } else {
        measurement_mode = asked;
        reply += char(asked);
        EmuFrame::append_u32(reply, 0);
    }
    board.send('c', 0xCA, reply);
}

void EmuCurrentService::set_current(uint32_t nanoamps)
{
    std::lock_guard lock(board.mutex());
    current_na = nanoamps;
}

uint8_t EmuCurrentService::mode() const
{
    std::lock_guard lock(board.mutex());
    return measurement_mode;
}
