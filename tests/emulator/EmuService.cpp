/*
 * Defaults for a service that only answers: no tick is ever due.
 */
#include "EmuService.h"

EmuService::EmuService(EmuBoard& owner)
    : board(owner)
{
}

EmuService::~EmuService() = default;

EmuService::Clock::time_point EmuService::next_tick() const
{
    return Clock::time_point::max();
}

void EmuService::tick(Clock::time_point)
{
}
