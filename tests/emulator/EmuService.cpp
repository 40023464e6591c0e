#include "EmuService.h"

EmuService::EmuService(EmuBoard& owner)
    : board(owner)
{
}

EmuService::~EmuService() = default;
