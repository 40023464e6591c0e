#pragma once

#include <QList>

#include <cstdint>

#include "EmuFrame.h"

class EmuBoard;

// One service of the emulated board (identity, sensor, magnetometer, ...). The board routes
// every host frame whose (cmd, sub) the service lists to its handle(), in the emulator's
// thread with the board's mutex held; the service answers through EmuBoard::send().
// Setters that tests call from their own thread take EmuBoard::mutex() as well.
class EmuService
{
public:
    struct Request
    {
        uint8_t cmd;
        uint8_t sub;
    };

    explicit EmuService(EmuBoard& board);
    virtual ~EmuService();
    EmuService(const EmuService&) = delete;
    EmuService& operator=(const EmuService&) = delete;

    virtual QList<Request> requests() const = 0;
    virtual void handle(const EmuFrame& request) = 0;

protected:
    EmuBoard& board;
};
