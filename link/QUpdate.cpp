/*
 * Drives a board's boot loader through a firmware update as a state machine fed by replies and a
 * timer. start() validates and decrypts the file and sends the first request. run_step(), called
 * for an accepted reply, performs `step` and moves it on to what the next reply will trigger,
 * while `last_step` holds what a retry repeats. The ID reply must pass through on_board_id()
 * first, since that builds the image which Write sends and verify_block() compares.
 * handle_fw_timer() turns silence into mode requests, retries and finally fail().
 */
#include "QUpdate.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

#include "AES.h"
#include "FirmwareKey.h"
#include "LittleEndian.h"
#include "UserFile.h"

// step_names is indexed by Step values, so its order must follow the enum. Confirm needs no name:
// it is entered by a hand-over that does not record it in last_step, the index the messages use.
QUpdate::QUpdate()
    : QObject(nullptr)
    , file_tag(QByteArrayLiteral("TXB-FIRMWARE-V01"))
    , step_names{QString(), QStringLiteral("Erase"), QStringLiteral("Get ID"), QStringLiteral("Write"),
                 QStringLiteral("Verify"), QString(), QString()}
{
}

QUpdate::~QUpdate() = default;

void QUpdate::set_timer_interval(int ms)
{
    // A QTimer with interval 0 fires on every pass of the event loop and would use up the timeouts
    // before a reply could come.
    interval_ms = std::max(1, ms);
}

bool QUpdate::load_key()
{
    const QString title = QStringLiteral("No firmware key installed.");
    const QString path = FirmwareKey::configured_path();
    // Cleared first, so that a refused load does not leave the caution about an earlier key file
    // standing.
    caution.clear();
    // One warning box; the page keeps its text, as it keeps any failure's.
    const auto refuse = [this, &title](const QString& text) {
        emit update_message(true, true, title, text);
        return false;
    };
    if (path.isEmpty())
        return refuse(QStringLiteral("No firmware key is installed. Name the key file in the environment "
                                     "variable %1 or in the setting %2 of %3.")
                          .arg(QString::fromLatin1(FirmwareKey::path_variable),
                               QString::fromLatin1(FirmwareKey::settings_entry), FirmwareKey::settings_file()));
    FirmwareKey firmware_key;
    QString error;
    if (!firmware_key.load(path, &error))
        return refuse(QStringLiteral("No firmware key is installed: %1.").arg(error));
    key = firmware_key.key;
    iv = firmware_key.iv;
    mask_a = firmware_key.mask_a;
    mask_b = firmware_key.mask_b;
    caution = FirmwareKey::readable_by_others(path);
    return true;
}

bool QUpdate::start()
{
    // A second start would drop the running update's images under it.
    if (running())
        return false;

    // board_image_ready must fall with the old images: if it stayed true, an acknowledgement
    // arriving in place of the ID reply would let Write go ahead without this board's ID.
    block_index = 0;
    file_image.clear();
    plain_image.clear();
    board_image.clear();
    board_image_ready = false;
    timeout_count = 0;
    retry_count = 0;
    phase = Waiting;

    if (!load_key())
        return false;

    // Checked before reading: a FIFO would block the window for ever, and a large file for
    // seconds, only to be refused. A missing file is refused quietly, as an unusable one.
    if (const QString refusal = UserFile::refusal(file_name); !refusal.isEmpty()) {
        emit update_message(true, true, QStringLiteral("Firmware file not readable."), refusal);
        return false;
    }
    const QFileInfo info(file_name);
    if (!info.isFile())
        return false;
    if (info.size() > tag_length + max_image_size) {
        emit update_message(true, true, QStringLiteral("Firmware file too large."),
                            QStringLiteral("%1 holds %2 bytes: a firmware file holds at most %3.")
                                .arg(file_name)
                                .arg(info.size())
                                .arg(tag_length + max_image_size));
        return false;
    }
    file.setFileName(file_name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    file.close();
    // Refused before anything is sent: an image without a block would leave the board with an
    // erased application, and one that ends inside a cipher block would flash a garbled end.
    const qsizetype image_size = content.size() - tag_length;
    // The order of the tests matters: image_size is negative for a file shorter than the tag (10
    // bytes give -6), so the tag test has to come before the tests on the image's length.
    QString refusal;
    if (content.isEmpty())
        refusal = QStringLiteral("%1 is empty: a firmware file begins with the %2-byte firmware tag.")
                      .arg(file_name, QString::number(tag_length));
    else if (image_size < 0 || content.left(tag_length) != file_tag)
        refusal = QStringLiteral("%1 does not begin with the %2-byte firmware tag: it is no TXB firmware file.")
                      .arg(file_name, QString::number(tag_length));
    else if (image_size == 0)
        refusal = QStringLiteral("%1 holds only the %2-byte firmware tag and no firmware image.")
                      .arg(file_name, QString::number(tag_length));
    else if (image_size % cipher_block != 0)
        refusal = QStringLiteral("%1 holds a firmware image of %2 bytes after its tag, which is no whole number of "
                                 "%3-byte cipher blocks: the file is incomplete or damaged.")
                      .arg(file_name, QString::number(image_size), QString::number(cipher_block));
    if (!refusal.isEmpty()) {
        emit update_message(true, true, QStringLiteral("Firmware file not valid."), refusal);
        return false;
    }

    // Created only after the last check, because a non-null timer is what running() reports;
    // run_step() below does nothing without it.
    timer = std::make_unique<QTimer>();
    timer->setInterval(interval_ms);
    connect(timer.get(), &QTimer::timeout, this, &QUpdate::handle_fw_timer);
    timer->start();

    file_image = content.mid(tag_length);
    decrypt_image();

    step = Erase;
    run_step();
    return true;
}

void QUpdate::stop_timer()
{
    // Dereferences the timer, so callers test running() first. Dropping it is what ends the update
    // for every entry point.
    timer->stop();
    timer.reset();
}

void QUpdate::reset()
{
    if (!running())
        return;
    stop_timer();
    emit update_message(false, false, QString(), QString());
    emit update_progress(0);
    step = Idle;
}

void QUpdate::report(const QString& info, const QString& status)
{
    emit update_message(false, false, info, status);
}

QString QUpdate::block_status(const char* action) const
{
    // The index counts from 0 and is read before it advances, hence the + 1; it equals kilobytes
    // only because block_size is 1024. The first of 5 blocks shows as 1KB of 5KB.
    return QStringLiteral("%1 TXB flash (%2KB of %3KB)")
        .arg(QString::fromLatin1(action))
        .arg(block_index + 1)
        .arg(block_count);
}

void QUpdate::begin_wait(bool retry)
{
    // Starting a running timer begins its interval anew, so each request gets the full time.
    // retry_count survives a retry, which makes max_retries a limit on successive retries of one
    // request.
    timer->start(interval_ms);
    phase = Waiting;
    timeout_count = 0;
    if (!retry)
        retry_count = 0;
}

void QUpdate::run_step()
{
    if (!running())
        return;
    perform(step, false, true);
}

// Runs `pending`. A hand-over (Write to Verify, Verify to Confirm) runs the next step at once
// without recording it, so timeouts and retries in that stretch repeat the step handed over.
void QUpdate::perform(int pending, bool retry, bool record)
{
    switch (pending) {
    case Erase:
        emit erase_flash(flash_base, uint32_t(file_image.size() + tag_length));
        report(QStringLiteral("Erasing flash."), QStringLiteral("Erasing TXB flash ..."));
        // From here `step` is already the follow-up that the acknowledgement will run, while
        // last_step names the request in flight.
        step = GetId;
        if (record)
            last_step = Erase;
        begin_wait(retry);
        break;
    case GetId:
        emit get_id();
        report(QStringLiteral("Get ID."), QStringLiteral("Getting TXB ID ..."));
        step = Write;
        if (record)
            last_step = GetId;
        begin_wait(retry);
        break;
    case Write:
        // Before the ID has arrived there is nothing to write: an acknowledgement now does not
        // answer the ID request, and the step goes on waiting for its reply.
        if (!board_image_ready)
            return;
        if (block_index < block_count) {
            // The signal takes a pointer to writable bytes, so it gets a copy and board_image
            // stays intact for Verify. The copy dies with this block: the pointer is valid only
            // during the emission.
            QByteArray buffer = board_image.mid(qsizetype(block_index) * block_size, block_size);
            emit write_flash(reinterpret_cast<uint8_t*>(buffer.data()), flash_base + block_size * block_index,
                             block_size);
            report(QStringLiteral("Writing flash."), block_status("Writing"));
            // Write advances when the block is sent, not when it is acknowledged, so retry_step()
            // has to step back by one.
            ++block_index;
            step = Write;
            if (record)
                last_step = Write;
            begin_wait(retry);
        } else {
            // This acknowledgement was for the last block. last_step stays Write while the first
            // read-back is out, so a retry at that point writes again from block 0, which this
            // reset provides for.
            block_index = 0;
            step = Verify;
            if (record)
                last_step = Write;
            perform(Verify, retry, false);
            return;
        }
        break;
    case Verify:
        if (!board_image_ready)
            return;
        if (block_index < block_count) {
            emit read_flash(flash_base + block_size * block_index, block_size);
            report(QStringLiteral("Verifying flash."), block_status("Verifying"));
            step = Verify;
            if (record)
                last_step = Verify;
            begin_wait(retry);
        } else {
            // While Confirm waits for its reply, last_step is still Verify: a retry then verifies
            // again from block 0 before confirming once more.
            block_index = 0;
            step = Confirm;
            if (record)
                last_step = Verify;
            perform(Confirm, retry, false);
            return;
        }
        break;
    case Confirm:
        emit confirm_update();
        report(QStringLiteral("Confirming update."), QStringLiteral("Confirming update process ..."));
        step = Restart;
        if (record)
            last_step = Confirm;
        begin_wait(retry);
        break;
    case Restart: {
        // Stopped before the signals go out, so that running() is already false for whatever their
        // receivers call back.
        stop_timer();
        emit txb_reset();
        emit update_progress(100);
        const QString info = QStringLiteral("Update done.");
        const QString status = QStringLiteral(
            "Update done. TXB board will be restarted, wait until board startup and connect it again.");
        // The first message puts the text on the page, the second raises the box, which leaves the
        // page's text alone.
        emit update_message(false, false, info, status);
        emit update_message(false, true, info, status);
        step = Idle;
        return;
    }
    default:  // Idle
        return;
    }
    // block_index never exceeds block_count, so the value stays within 0 to 100: 3 of 8 blocks
    // give 37. It climbs once during Write and again during Verify, as the index restarts. A
    // hand-over returns earlier because the nested call has emitted it.
    if (block_count != 0)
        emit update_progress(uint8_t(block_index * 100 / block_count));
}

bool QUpdate::verify_block(const QParser::Message_t& reply)
{
    if (!running() || !board_image_ready)
        return false;
    // A read-back when no block is left to verify was not asked for: taking it as the end of
    // Verify would restart the board unverified and unconfirmed, so it counts as a mismatch.
    if (block_index >= block_count)
        return false;
    // The data to compare begins after eight bytes, so a 1024-byte block needs a payload of at
    // least 1032; a shorter one would be read past its end.
    if (reply.payload.size() < 8 + std::size_t(block_size))
        return false;
    const char* expected = board_image.constData() + qsizetype(block_index) * block_size;
    // Compared as unsigned bytes: where char is signed, 0xFF would read as -1 and never equal 255.
    if (!std::equal(reply.payload.begin() + 8, reply.payload.begin() + 8 + block_size,
                    reinterpret_cast<const uint8_t*>(expected)))
        return false;
    // Advances only on a match, so a retry reads the same block again.
    ++block_index;
    return true;
}

bool QUpdate::on_board_id(const QParser::Message_t& reply)
{
    if (!running() || reply.payload.size() < 4)
        return false;
    const std::vector<uint8_t>& p = reply.payload;
    const uint32_t id = little_endian::u32(p.data());
    // Only the digits are made upper case, which keeps the x of the prefix small: an ID of 0xab12
    // shows as 0x0000AB12.
    report(QStringLiteral("TXB ID detected."),
           QStringLiteral("TXB ID is: 0x") + QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper());
    // The board image is rebuilt from plain_image, which stays unchanged, so a repeated ID reply
    // starts from the same data.
    board_word = id ^ mask_a;
    encrypt_image_for_board();
    return true;
}

void QUpdate::on_negative_reply()
{
    if (!running())
        return;
    phase = Retry;
    // Retries at once instead of at the next tick. Ten negative replies in a row are each answered
    // with a retry; the eleventh finds retry_count at 10 and fails the update.
    if (retry_count >= max_retries) {
        fail();
        return;
    }
    retry_step();
}

void QUpdate::on_mode_reply()
{
    // Counts only once the timeout is armed. The retry itself waits for the next tick; if the
    // awaited reply arrives before that, begin_wait() sets the phase back to Waiting and the retry
    // is dropped.
    if (running() && phase == TimingOut)
        phase = Retry;
}

void QUpdate::retry_step()
{
    ++retry_count;
    report(QStringLiteral("TXB step failed."),
           QStringLiteral("Try %1 step again.(%2)").arg(step_names.value(last_step)).arg(retry_count));
    // Tested before `step` is overwritten below. With block 4 in flight block_index is 5, and goes
    // back to 4. While the ID is awaited `step` is Write too, but the index is 0 and must not
    // wrap.
    if (step == Write && block_index > 0)
        --block_index;  // the block sent last goes again
    step = last_step;
    perform(step, true, true);
}

void QUpdate::handle_fw_timer()
{
    if (!running())
        return;
    // With no reply at all and a 1000 ms interval, the first tick arms, ticks two to four each
    // request the mode, the fifth sets Failed and the sixth calls fail(), about six seconds after
    // the request.
    switch (phase) {
    case Waiting:
        phase = TimingOut;  // the first tick only arms the timeout
        break;
    case TimingOut:
        if (timeout_count >= max_timeouts) {
            phase = Failed;
        } else {
            ++timeout_count;
            report(QStringLiteral("TXB response timeout."),
                   QStringLiteral("Timeout(%1) in %2. calling TXB to get a response.")
                       .arg(timeout_count)
                       .arg(step_names.value(last_step)));
            emit request_TXB_mode();
        }
        break;
    case Retry:
        if (retry_count >= max_retries)
            phase = Failed;
        else
            retry_step();
        break;
    default:
        fail();
        break;
    }
}

void QUpdate::fail()
{
    if (!running())
        return;
    // Stopped before the message goes out, so replies handled while its receivers run find no
    // update and cannot report a second failure.
    stop_timer();
    emit update_message(true, true, QStringLiteral("Update failed."),
                        QStringLiteral("Update failed in %1 step").arg(step_names.value(last_step)));
    emit update_progress(0);
    step = Idle;
}

void QUpdate::cipher_run(QByteArray& run, uint32_t patch_word, bool encrypt) const
{
    // Lowest byte first, whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
    const uint8_t patch[4] = {uint8_t(patch_word), uint8_t(patch_word >> 8), uint8_t(patch_word >> 16),
                              uint8_t(patch_word >> 24)};
    // A new cipher object for each run starts from the IV again, so CBC chaining never crosses a
    // 1024-byte block. Encryption and decryption must therefore use the same block_size.
    AES aes(reinterpret_cast<const uint8_t*>(key.constData()), uint32_t(key.size()),
            reinterpret_cast<const uint8_t*>(iv.constData()), uint32_t(iv.size()), patch, 4);
    uint8_t* data = reinterpret_cast<uint8_t*>(run.data());
    if (encrypt)
        aes.cbc_encrypt(data, data, uint32_t(run.size()));
    else
        aes.cbc_decrypt(data, data, uint32_t(run.size()));
}

void QUpdate::decrypt_image()
{
    plain_image.clear();
    plain_image.reserve(file_image.size() + qsizetype(block_size));
    for (qsizetype at = 0; at < file_image.size(); at += block_size) {
        QByteArray run = file_image.mid(at, block_size);
        // 2500 bytes make two full runs and one of 452, filled up with 572 bytes. The filler is
        // decrypted along with the data but cannot alter it: a CBC plaintext block depends only on
        // its own and the preceding cipher block.
        if (run.size() < qsizetype(block_size))
            run.append(qsizetype(block_size) - run.size(), char(0xFF));
        cipher_run(run, mask_a ^ mask_b, false);
        plain_image.append(run);
    }
    block_count = uint32_t(plain_image.size() / block_size);
}

void QUpdate::encrypt_image_for_board()
{
    board_image.clear();
    board_image.reserve(plain_image.size());
    for (qsizetype at = 0; at < plain_image.size(); at += block_size) {
        QByteArray run = plain_image.mid(at, block_size);
        cipher_run(run, board_word, true);
        board_image.append(run);
    }
    block_count = uint32_t(plain_image.size() / block_size);
    // Set last, as it opens Write and Verify in perform() and the comparison in verify_block().
    board_image_ready = true;
}
