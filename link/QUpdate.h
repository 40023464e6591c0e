#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

#include "QParser.h"

// The board firmware update machine. The board object connects its request signals to the
// boot-loader command senders and routes the boot loader's replies to the entry points below.
// Until an update can be started, every reply is ignored, as it is while no update runs.
class QUpdate : public QObject
{
    Q_OBJECT

public:
    QUpdate();
    ~QUpdate() override;

    // Boot-loader replies, as the dispatcher routes them.
    bool verify_block(const QParser::Message_t& reply);
    void on_board_id(const QParser::Message_t& reply);
    void run_step();
    void on_negative_reply();
    void on_mode_reply();

signals:
    void erase_flash(uint32_t address, uint32_t size);
    void get_id();
    void write_flash(uint8_t* write_code, uint32_t address, uint32_t size);
    void read_flash(uint32_t address, uint32_t size);
    void confirm_update();
    void update_message(bool warning, bool message_box, QString str_info, QString str_status);
    void update_progress(uint8_t value);
    void txb_reset();
    void request_TXB_mode();
};
