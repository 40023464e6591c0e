#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>

#include "QParser.h"

// The board firmware update: checks a firmware file's tag, decrypts its image, re-encrypts it
// for the board's ID and drives the boot loader through Erase, Get ID, Write, Verify, Confirm
// and Restart, one request at a time, with a response timer for timeouts and retries.
// The board object connects the request signals to its senders (directly: each frame is built
// during the emission) and routes the boot loader's replies to the entry points below; they
// change nothing while no update runs. The key, IV and masks come from the key file that
// FirmwareKey names; without one, no update starts. Everything runs in the GUI thread.
class QUpdate : public QObject
{
    Q_OBJECT

public:
    enum Step : int { Idle = 0, Erase = 1, GetId = 2, Write = 3, Verify = 4, Confirm = 5, Restart = 6 };
    // Where the response timer stands with the step in flight.
    enum Phase : uint32_t { Waiting = 0, TimingOut = 1, Retry = 2, Failed = 3 };

    static constexpr uint32_t flash_base = 0x08100000;
    static constexpr int default_interval_ms = 1000;
    static constexpr uint8_t max_timeouts = 3;
    static constexpr uint8_t max_retries = 10;
    static constexpr int tag_length = 16;
    static constexpr int cipher_block = 16;  // an image is a whole number of AES blocks
    // The flash the update writes, from flash_base: the largest image the board takes.
    static constexpr qint64 max_image_size = 0x100000;

    QUpdate();
    ~QUpdate() override;

    // Starts an update of `file_name`; false (and nothing sent, no timer) when no key file is
    // installed, or the file is no regular file or cannot be opened; a file larger than the tag
    // and the largest image is refused unread, and one that is empty, does not begin with the
    // tag, holds only the tag or no whole number of cipher blocks after it, with a warning
    // that says which.
    bool start();
    // Reads the key file; without a usable one it reports why in one warning box (the page
    // keeps its text) and is false. start() checks it as well; the page asks first, so that
    // it never says an update started that cannot. A key file that other users can read is
    // used, and key_caution() says so (FirmwareKey::readable_by_others); otherwise it is empty.
    bool load_key();
    const QString& key_caution() const { return caution; }
    // Ends a running update silently (on disconnect); nothing while none runs.
    void reset();
    bool running() const { return timer != nullptr; }

    // Boot-loader replies, as the dispatcher routes them.
    void run_step();
    bool verify_block(const QParser::Message_t& reply);
    // False when the reply holds no ID (fewer than four bytes) or no update runs: the
    // dispatcher then does not move on, and the step waits or is retried as for a lost reply.
    bool on_board_id(const QParser::Message_t& reply);
    void on_negative_reply();
    void on_mode_reply();
    void fail();

    void decrypt_image();
    void encrypt_image_for_board();

    // The response timer's interval; tests shorten it. Takes effect at the next request.
    void set_timer_interval(int ms);
    int timer_interval() const { return interval_ms; }

    QString file_name;
    int step = Idle;
    int last_step = Idle;
    Phase phase = Waiting;
    uint8_t timeout_count = 0;
    uint8_t retry_count = 0;
    QByteArray file_tag;
    uint32_t mask_a = 0;
    uint32_t mask_b = 0;
    uint32_t block_size = 1024;
    QByteArray key;
    QByteArray iv;
    uint32_t board_word = 0;
    QFile file;
    QByteArray file_image;
    QByteArray plain_image;
    QByteArray board_image;
    uint32_t block_index = 0;
    uint32_t block_count = 0;
    std::unique_ptr<QTimer> timer;
    QStringList step_names;

public slots:
    void handle_fw_timer();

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

private:
    // One request sent: the timer starts its interval again and the step waits for a reply.
    void begin_wait(bool retry);
    void perform(int pending, bool retry, bool record);
    void retry_step();
    void report(const QString& info, const QString& status);
    QString block_status(const char* action) const;
    void cipher_run(QByteArray& run, uint32_t patch_word, bool encrypt) const;
    void stop_timer();

    int interval_ms = default_interval_ms;
    QString caution;
    bool board_image_ready = false;  // the ID has arrived and the board image is built
};
