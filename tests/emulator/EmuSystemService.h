#pragma once

#include <QByteArray>

#include "EmuService.h"

// The board itself: firmware version ('M','B'), board mode (0xFF,0x18) and battery ('M','b').
class EmuSystemService : public EmuService
{
public:
    explicit EmuSystemService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    void set_firmware(const QByteArray& text);
    void set_mode(uint8_t mode);                       // 0 entering boot, 1 boot, 2 normal, 3 entering normal
    void set_battery(uint8_t state, uint8_t percent);  // state 0 .. 4 as the board reports it

    QByteArray firmware() const;
    uint8_t mode() const;

private:
    QByteArray firmware_text = "TXB emulated 1.0";
    uint8_t board_mode = 2;
    uint8_t battery_state = 1;
    uint8_t battery_percent = 100;
};
