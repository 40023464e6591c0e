#pragma once

#include <QByteArray>

#include "EmuService.h"

// The BLE dongle in front of the board: its firmware text ('b','f') and its boot mode
// ('b',0xBB, answered with one "done" byte).
class EmuBleService : public EmuService
{
public:
    explicit EmuBleService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    void set_firmware(const QByteArray& text);
    void set_boot_accepted(bool accepted);
    bool in_boot_mode() const;

private:
    QByteArray firmware_text = "BLE dongle emulated 1.0";
    bool boot_accepted = true;
    bool boot_mode = false;
};
