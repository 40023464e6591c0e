#include <QtTest>

#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EmuBootService.h"
#include "FirmwareImage.h"
#include "FirmwareKey.h"
#include "QTXB.h"
#include "TxbRecorder.h"

using namespace txb_test;
using namespace firmware_test;

namespace {

QByteArray le32(uint32_t value)
{
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((value >> shift) & 0xFF));
    return bytes;
}

constexpr uint32_t base = 0x08100000;
const QString erase_report = QStringLiteral("Erasing flash. | Erasing TXB flash ...");
const QString id_report = QStringLiteral("Get ID. | Getting TXB ID ...");
const QString confirm_report = QStringLiteral("Confirming update. | Confirming update process ...");
const QString done_text =
    QStringLiteral("Update done. | Update done. TXB board will be restarted, wait until board startup and connect it again.");

QString written(int k, int n)
{
    return QStringLiteral("Writing flash. | Writing TXB flash (%1KB of %2KB)").arg(k).arg(n);
}
QString verifying(int k, int n)
{
    return QStringLiteral("Verifying flash. | Verifying TXB flash (%1KB of %2KB)").arg(k).arg(n);
}
QString retry(const char* step, int r)
{
    return QStringLiteral("TXB step failed. | Try %1 step again.(%2)").arg(QLatin1String(step)).arg(r);
}
QString failed(const char* step)
{
    return QStringLiteral("warning box Update failed. | Update failed in %1 step").arg(QLatin1String(step));
}

// The live board object's update machine, fed with boot-loader replies through the board
// object's own parser and dispatcher. The timer's interval is an hour, so only the test's own
// calls of the tick run it.
struct Rig
{
    Rig()
    {
        QObject::connect(&txb.update, &QUpdate::update_message, &txb,
                         [this](bool warning, bool box, const QString& info, const QString& status) {
                             const QString kind = box ? (warning ? QStringLiteral("warning box ") : QStringLiteral("box "))
                                                      : (warning ? QStringLiteral("warning ") : QString());
                             events << kind + info + QStringLiteral(" | ") + status;
                         });
        QObject::connect(&txb.update, &QUpdate::update_progress, &txb,
                         [this](uint8_t value) { events << QStringLiteral("progress %1").arg(value); });
        txb.update.set_timer_interval(3600 * 1000);
        key_path = dir.filePath(QStringLiteral("test.key"));
        write_file(key_path, key.text());
        qputenv(FirmwareKey::path_variable, key_path.toLocal8Bit());
    }

    bool start(const QByteArray& file_bytes)
    {
        const QString path = dir.filePath(QStringLiteral("image.bin"));
        write_file(path, file_bytes);
        txb.update.file_name = path;
        return txb.update.start();
    }
    bool start_plain(const QByteArray& plain_image) { return start(firmware_file(plain_image, key)); }

    void reply(uint8_t sub, const QByteArray& payload = QByteArray())
    {
        QByteArray bytes = frame(0xFF, sub, payload);
        txb.parser.parse(bytes);
    }
    void ack() { reply(0x16); }
    void refuse() { reply(0x17); }
    void id(uint32_t value) { reply(0x15, le32(value)); }
    void read_back(uint32_t block, const QByteArray& data) { reply(0x13, le32(base + 1024 * block) + le32(1024) + data); }
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            txb.update.handle_fw_timer();
    }

    QStringList take_events()
    {
        const QStringList taken = events;
        events.clear();
        return taken;
    }
    QStringList take_frames()
    {
        const QStringList taken = recorder.frames;
        recorder.frames.clear();
        return taken;
    }

    // Runs an update of `plain` through Erase and Get ID; the first block is then written.
    void up_to_first_write(const QByteArray& plain)
    {
        QVERIFY(start_plain(plain));
        ack();
        id(board_id);
        image = board_image(plain, key, board_id);
    }
    QString write_frame(uint32_t block) const
    {
        return hex_of(frame(0xFF, 0x12, le32(base + 1024 * block) + le32(1024) + image.mid(1024 * block, 1024)));
    }
    static QString read_frame(uint32_t block)
    {
        return hex_of(frame(0xFF, 0x13, le32(base + 1024 * block) + le32(1024)));
    }

    QTemporaryDir dir;
    QString key_path;
    FirmwareKey key = EmuBootService::test_key();
    uint32_t board_id = 0x00C0FFEE;
    QByteArray image;  // the board image of the last up_to_first_write()
    QTXB txb{1};
    Recorder recorder{txb};
    QStringList events;
};

}  // namespace

class TestUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(settings_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    }
    void cleanup() { qunsetenv(FirmwareKey::path_variable); }

    // Two blocks from start to restart: every request, report and progress value in order,
    // and the blocks written are the image encrypted for this board.
    void whole_update_of_two_blocks()
    {
        Rig rig;
        const QByteArray plain = random_bytes(2048, 1);
        QVERIFY(rig.start_plain(plain));
        QVERIFY(rig.txb.update.running());
        QCOMPARE(rig.take_frames(), QStringList{frame_hex(0xFF, 0x11, "00001008 10080000")});
        QCOMPARE(rig.take_events(), (QStringList{erase_report, "progress 0"}));
        QCOMPARE(rig.txb.update.plain_image, plain);

        rig.ack();
        QCOMPARE(rig.take_frames(), QStringList{frame_hex(0xFF, 0x15)});
        QCOMPARE(rig.take_events(), (QStringList{id_report, "progress 0"}));

        // The ID shows most significant byte first, leading zeros kept.
        rig.id(rig.board_id);
        rig.image = board_image(plain, rig.key, rig.board_id);
        QCOMPARE(rig.take_frames(), QStringList{rig.write_frame(0)});
        QCOMPARE(rig.take_events(),
                 (QStringList{"TXB ID detected. | TXB ID is: 0x00C0FFEE", written(1, 2), "progress 50"}));

        rig.ack();
        QCOMPARE(rig.take_frames(), QStringList{rig.write_frame(1)});
        QCOMPARE(rig.take_events(), (QStringList{written(2, 2), "progress 100"}));

        rig.ack();
        QCOMPARE(rig.take_frames(), QStringList{Rig::read_frame(0)});
        QCOMPARE(rig.take_events(), (QStringList{verifying(1, 2), "progress 0"}));

        rig.read_back(0, rig.image.mid(0, 1024));
        QCOMPARE(rig.take_frames(), QStringList{Rig::read_frame(1)});
        QCOMPARE(rig.take_events(), (QStringList{verifying(2, 2), "progress 50"}));

        rig.read_back(1, rig.image.mid(1024, 1024));
        QCOMPARE(rig.take_frames(), QStringList{frame_hex(0xFF, 0x1C)});
        QCOMPARE(rig.take_events(), (QStringList{confirm_report, "progress 0"}));

        rig.ack();
        QCOMPARE(rig.take_frames(), QStringList{frame_hex(0xFF, 0x14, "00001008")});
        QCOMPARE(rig.take_events(), (QStringList{"progress 100", done_text, "box " + done_text}));
        QVERIFY(!rig.txb.update.running());
        QCOMPARE(rig.txb.update.step, int(QUpdate::Idle));

        // The update is over: late replies change nothing.
        rig.ack();
        rig.id(1);
        rig.refuse();
        rig.tick(3);
        QCOMPARE(rig.take_frames(), QStringList());
        QCOMPARE(rig.take_events(), QStringList());
    }

    // Nothing is sent for a file that cannot be a firmware image; one warning says why (a
    // missing file is left to the page). An image that is only the tag would erase the board's
    // application and write nothing, and one that ends inside a cipher block would flash a
    // garbled last block.
    void unusable_files_are_refused_before_anything_is_sent_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refusal");  // the warning's text, %1 the path; empty: none
        const QString tagless = QStringLiteral("%1 does not begin with the 16-byte firmware tag: it is no TXB firmware file.");
        QTest::newRow("missing file") << false << QByteArray() << QString();
        QTest::newRow("empty file") << true << QByteArray()
                                    << QStringLiteral("%1 is empty: a firmware file begins with the 16-byte firmware tag.");
        QTest::newRow("shorter than the tag") << true << tag().left(15) << tagless;
        QTest::newRow("other 16 bytes first") << true << QByteArray("TXB-FIRMWARE-V02") + QByteArray(1024, 'x') << tagless;
        QTest::newRow("tag in other case") << true << tag().toLower() + QByteArray(1024, 'x') << tagless;
        QTest::newRow("only the tag") << true << tag()
                                      << QStringLiteral("%1 holds only the 16-byte firmware tag and no firmware image.");
        const QString cut = QStringLiteral("%1 holds a firmware image of %2 bytes after its tag, which is no whole number "
                                           "of 16-byte cipher blocks: the file is incomplete or damaged.");
        QTest::newRow("4103 bytes in all") << true << tag() + random_bytes(4087, 9) << cut.arg(QStringLiteral("%1"), QStringLiteral("4087"));
        QTest::newRow("one byte of image") << true << tag() + QByteArray(1, 'x') << cut.arg(QStringLiteral("%1"), QStringLiteral("1"));
        QTest::newRow("a block and one byte") << true << tag() + random_bytes(1025, 10)
                                              << cut.arg(QStringLiteral("%1"), QStringLiteral("1025"));
    }
    void unusable_files_are_refused_before_anything_is_sent()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        Rig rig;
        if (exists) {
            QVERIFY(!rig.start(content));
        } else {
            rig.txb.update.file_name = rig.dir.filePath(QStringLiteral("none.bin"));
            QVERIFY(!rig.txb.update.start());
        }
        QVERIFY(!rig.txb.update.running());
        QCOMPARE(rig.take_frames(), QStringList());
        const QStringList expected =
            refusal.isEmpty() ? QStringList()
                              : QStringList{QStringLiteral("warning box Firmware file not valid. | ") +
                                            refusal.arg(rig.txb.update.file_name)};
        QCOMPARE(rig.take_events(), expected);
        rig.ack();
        rig.id(7);
        QCOMPARE(rig.take_frames(), QStringList());
    }

    // A short last run is filled with 0xFF before it is decrypted: the same plain image as a
    // file whose last run carries those bytes itself. The erase size is the file's size.
    void short_last_run_is_filled_with_ff()
    {
        const FirmwareKey key = EmuBootService::test_key();
        const QByteArray plain = random_bytes(2048, 2);
        const QByteArray cipher = encrypt_runs(plain, key, key.mask_a ^ key.mask_b);
        const QByteArray short_file = tag() + cipher.left(1504);
        const QByteArray filled_file = tag() + cipher.left(1504) + QByteArray(544, char(0xFF));

        Rig filled;
        QVERIFY(filled.start(filled_file));
        Rig rig;
        QVERIFY(rig.start(short_file));
        QCOMPARE(rig.take_frames(), QStringList{frame_hex(0xFF, 0x11, "00001008 f0050000")});
        QCOMPARE(rig.txb.update.plain_image.size(), 2048);
        QCOMPARE(rig.txb.update.plain_image, filled.txb.update.plain_image);
        QCOMPARE(rig.txb.update.plain_image.left(1024), plain.left(1024));

        rig.ack();
        rig.id(rig.board_id);
        rig.ack();
        rig.ack();
        const QStringList frames = rig.take_frames();
        QCOMPARE(frames.size(), 4);  // Get ID, two blocks, the first read-back
        QVERIFY(frames[1].startsWith(QLatin1String("aabbff12")) && frames[2].startsWith(QLatin1String("aabbff12")));
        QCOMPARE(frames[3], Rig::read_frame(0));
    }

    // Refusals repeat the step at once, up to ten times per step; the count starts again
    // with every step that succeeds, and the eleventh refusal of one step fails the update.
    void refusals_are_retried_ten_times_per_step()
    {
        Rig rig;
        QVERIFY(rig.start_plain(random_bytes(1024, 3)));
        rig.take_events();
        rig.take_frames();
        for (int r = 1; r <= 10; ++r) {
            rig.refuse();
            QCOMPARE(rig.take_frames(), QStringList{frame_hex(0xFF, 0x11, "00001008 10040000")});
            QCOMPARE(rig.take_events(), (QStringList{retry("Erase", r), erase_report, "progress 0"}));
        }
        rig.ack();
        QCOMPARE(rig.take_frames(), QStringList{frame_hex(0xFF, 0x15)});
        for (int r = 1; r <= 10; ++r)
            rig.refuse();
        QVERIFY(rig.txb.update.running());
        QCOMPARE(rig.take_events().filter(QStringLiteral("Try")).last(), retry("Get ID", 10));
        rig.take_frames();

        rig.refuse();
        QCOMPARE(rig.take_frames(), QStringList());
        QCOMPARE(rig.take_events(), (QStringList{failed("Get ID"), "progress 0"}));
        QVERIFY(!rig.txb.update.running());
        QCOMPARE(rig.txb.update.step, int(QUpdate::Idle));
    }

    void eleventh_refusal_of_erase_fails_naming_erase()
    {
        Rig rig;
        QVERIFY(rig.start_plain(random_bytes(1024, 4)));
        for (int r = 1; r <= 11; ++r)
            rig.refuse();
        const QStringList events = rig.take_events();
        QCOMPARE(events.filter(QStringLiteral("Try Erase")).size(), 10);
        QCOMPARE(events.mid(events.size() - 2), (QStringList{failed("Erase"), "progress 0"}));
        QCOMPARE(rig.take_frames().filter(QRegularExpression(QStringLiteral("^aabbff11"))).size(), 11);
    }

    // A refused block is sent again, not the one after it.
    void refused_write_sends_the_same_block_again()
    {
        Rig rig;
        rig.up_to_first_write(random_bytes(3072, 5));
        rig.ack();
        rig.take_frames();
        rig.take_events();
        rig.refuse();
        QCOMPARE(rig.take_frames(), QStringList{rig.write_frame(1)});
        QCOMPARE(rig.take_events(), (QStringList{retry("Write", 1), written(2, 3), "progress 66"}));
        rig.ack();
        QCOMPARE(rig.take_frames(), QStringList{rig.write_frame(2)});
    }

    // A board that never answers: timeout reports at the second, third and fourth tick after
    // the request, each with a mode request; the failure at the sixth.
    void silent_board_times_out_then_fails()
    {
        Rig rig;
        QVERIFY(rig.start_plain(random_bytes(1024, 6)));
        rig.take_events();
        rig.take_frames();
        const QString mode_request = frame_hex(0xFF, 0x18);
        QStringList expected_frames;
        for (int tick = 1; tick <= 6; ++tick) {
            rig.tick();
            const QStringList events = rig.take_events();
            if (tick >= 2 && tick <= 4) {
                QCOMPARE(events, QStringList{QStringLiteral("TXB response timeout. | Timeout(%1) in Erase. calling TXB "
                                                            "to get a response.")
                                                 .arg(tick - 1)});
                QCOMPARE(rig.take_frames(), QStringList{mode_request});
            } else if (tick == 6) {
                QCOMPARE(events, (QStringList{failed("Erase"), "progress 0"}));
            } else {
                QCOMPARE(events, QStringList());
                QCOMPARE(rig.take_frames(), QStringList());
            }
        }
        QVERIFY(!rig.txb.update.running());
    }

    // The board still answers the mode request although the step's reply was lost: the next
    // tick repeats the step. A mode reply while the step is still within its time does nothing.
    void lost_reply_with_a_live_board_is_retried()
    {
        Rig rig;
        QVERIFY(rig.start_plain(random_bytes(1024, 7)));
        rig.ack();
        rig.take_events();
        rig.take_frames();

        rig.tick(2);
        QCOMPARE(rig.take_frames(), QStringList{frame_hex(0xFF, 0x18)});
        rig.reply(0x18, from_hex("01"));
        QVERIFY(rig.recorder.events.contains(QStringLiteral("txb_mode_detected(1)")));
        rig.take_events();
        rig.tick();
        QCOMPARE(rig.take_frames(), QStringList{frame_hex(0xFF, 0x15)});
        QCOMPARE(rig.take_events(), (QStringList{retry("Get ID", 1), id_report, "progress 0"}));

        rig.reply(0x18, from_hex("01"));
        rig.tick();
        QCOMPARE(rig.take_frames(), QStringList());
        QCOMPARE(rig.take_events(), QStringList());

        rig.id(rig.board_id);
        rig.image = board_image(rig.txb.update.plain_image, rig.key, rig.board_id);
        QCOMPARE(rig.take_frames(), QStringList{rig.write_frame(0)});
    }

    // Before the ID has arrived, neither a reply of fewer than four bytes nor an
    // acknowledgement starts the writing: the Get ID step waits and times out as for a lost
    // reply, and writing starts at block 0 once the ID comes.
    void nothing_is_written_before_a_whole_id()
    {
        Rig rig;
        QVERIFY(rig.start_plain(random_bytes(2048, 8)));
        rig.ack();
        rig.take_events();
        rig.take_frames();

        rig.reply(0x15, from_hex("eeffc0"));
        rig.ack();
        QCOMPARE(rig.take_frames(), QStringList());
        QCOMPARE(rig.take_events(), QStringList());

        rig.tick(2);
        QCOMPARE(rig.take_events().value(0), QStringLiteral("TXB response timeout. | Timeout(1) in Get ID. calling TXB "
                                                            "to get a response."));
        rig.take_frames();
        rig.id(rig.board_id);
        rig.image = board_image(rig.txb.update.plain_image, rig.key, rig.board_id);
        QCOMPARE(rig.take_frames(), QStringList{rig.write_frame(0)});
        QCOMPARE(rig.txb.update.block_index, 1u);
    }

    // A read-back that differs (or is short) repeats the read-back of that block, counting
    // from 1; the eleventh mismatch fails the update naming Verify.
    void mismatching_block_is_read_again_until_the_limit()
    {
        Rig rig;
        const QByteArray plain = random_bytes(10 * 1024, 9);
        rig.up_to_first_write(plain);
        for (int block = 0; block < 10; ++block)
            rig.ack();
        for (uint32_t block = 0; block < 3; ++block)
            rig.read_back(block, rig.image.mid(1024 * block, 1024));
        rig.take_events();
        rig.take_frames();

        QByteArray wrong = rig.image.mid(3 * 1024, 1024);
        wrong[1000] = char(wrong[1000] ^ 0x40);
        rig.read_back(3, wrong.left(1023));  // too short is a mismatch too
        QCOMPARE(rig.take_frames(), QStringList{Rig::read_frame(3)});
        QCOMPARE(rig.take_events(), (QStringList{retry("Verify", 1), verifying(4, 10), "progress 30"}));
        for (int r = 2; r <= 10; ++r) {
            rig.read_back(3, wrong);
            QCOMPARE(rig.take_frames(), QStringList{Rig::read_frame(3)});
            QCOMPARE(rig.take_events().value(0), retry("Verify", r));
        }
        rig.read_back(3, wrong);
        QCOMPARE(rig.take_events(), (QStringList{failed("Verify"), "progress 0"}));
        QCOMPARE(rig.take_frames(), QStringList());
    }

    // Right after the hand-over from Write, a mismatch repeats Write: the whole image is
    // written again from block 0, then verified again.
    void mismatch_of_block_0_after_the_hand_over_writes_everything_again()
    {
        Rig rig;
        rig.up_to_first_write(random_bytes(2048, 10));
        rig.ack();
        rig.ack();
        rig.take_frames();
        rig.take_events();

        rig.read_back(0, QByteArray(1024, char(0xFF)));
        QCOMPARE(rig.take_frames(), QStringList{rig.write_frame(0)});
        QCOMPARE(rig.take_events().value(0), retry("Write", 1));
        rig.ack();
        rig.ack();
        rig.read_back(0, rig.image.mid(0, 1024));
        rig.read_back(1, rig.image.mid(1024, 1024));
        rig.ack();
        QCOMPARE(rig.take_frames(), (QStringList{rig.write_frame(1), Rig::read_frame(0), Rig::read_frame(1),
                                                 frame_hex(0xFF, 0x1C), frame_hex(0xFF, 0x14, "00001008")}));
        QCOMPARE(rig.take_events().last(), "box " + done_text);
    }

    // A read-back nobody asked for (here while the last block's write awaits its
    // acknowledgement) is a mismatch: the board is never restarted unverified.
    void unrequested_read_back_does_not_end_the_update()
    {
        Rig rig;
        rig.up_to_first_write(random_bytes(2048, 11));
        rig.ack();
        rig.take_frames();
        rig.take_events();

        rig.read_back(1, rig.image.mid(1024, 1024));
        QCOMPARE(rig.take_frames(), QStringList{rig.write_frame(1)});
        QCOMPARE(rig.take_events().value(0), retry("Write", 1));
        QVERIFY(rig.txb.update.running());
        rig.ack();
        QCOMPARE(rig.take_frames(), QStringList{Rig::read_frame(0)});
    }

    void reset_ends_a_running_update_silently()
    {
        Rig rig;
        rig.txb.update.reset();
        QCOMPARE(rig.take_events(), QStringList());

        rig.up_to_first_write(random_bytes(2048, 12));
        rig.take_events();
        rig.take_frames();
        rig.txb.update.reset();
        QCOMPARE(rig.take_events(), (QStringList{" | ", "progress 0"}));
        QVERIFY(!rig.txb.update.running());
        QCOMPARE(rig.txb.update.step, int(QUpdate::Idle));
        rig.ack();
        rig.tick(6);
        QCOMPARE(rig.take_frames(), QStringList());
        QCOMPARE(rig.take_events(), QStringList());

        // A new start begins at Erase again.
        QVERIFY(rig.start_plain(random_bytes(1024, 13)));
        QCOMPARE(rig.take_frames(), QStringList{frame_hex(0xFF, 0x11, "00001008 10040000")});
    }

    // The firmware file is looked at before it is read: a file larger than the tag and the
    // largest image gives a warning and sends nothing, one of exactly that size starts, and a
    // FIFO (which would block the open) is refused with a warning that says why.
    void firmware_file_size_and_kind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("starts");
        const qint64 largest = QUpdate::tag_length + QUpdate::max_image_size;
        QTest::newRow("largest") << QStringLiteral("file") << largest << true;
        QTest::newRow("one byte more") << QStringLiteral("file") << largest + 1 << false;
        QTest::newRow("10 MB") << QStringLiteral("file") << qint64(10000000) << false;
        QTest::newRow("FIFO") << QStringLiteral("fifo") << qint64(0) << false;
    }
    void firmware_file_size_and_kind()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(bool, starts);
        Rig rig;
        const QString path = rig.dir.filePath(QStringLiteral("firmware.bin"));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(tag()), qint64(QUpdate::tag_length));
            QVERIFY(file.resize(size));  // the rest reads as zeros
        }
        rig.txb.update.file_name = path;
        QCOMPARE(rig.txb.update.start(), starts);
        QCOMPARE(rig.txb.update.running(), starts);
        const QStringList frames = rig.take_frames();
        const QStringList events = rig.take_events();
        if (starts) {
            QCOMPARE(frames, QStringList{frame_hex(0xFF, 0x11, "00001008 10001000")});
            QCOMPARE(events, (QStringList{erase_report, "progress 0"}));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(frames, QStringList());
            QCOMPARE(events, QStringList{QStringLiteral("warning box Firmware file not readable. | Cannot read %1: it "
                                                        "is a FIFO, a device or a socket, not a regular file.")
                                             .arg(path)});
        } else {
            QCOMPARE(frames, QStringList());
            QCOMPARE(events, QStringList{QStringLiteral("warning box Firmware file too large. | %1 holds %2 bytes: a firmware "
                                                        "file holds at most %3.")
                                             .arg(path)
                                             .arg(size)
                                             .arg(QUpdate::tag_length + QUpdate::max_image_size)});
        }
    }

    // A key file that is no regular file (a FIFO would block the open for ever) or larger than
    // a key file is refused before it is opened.
    void key_file_kind_and_size_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("FIFO") << QStringLiteral("fifo")
                              << QStringLiteral("the key file %1 cannot be read (it is a FIFO, a device or a "
                                                "socket, not a regular file)");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("the key file %1 cannot be read (it is a folder)");
        QTest::newRow("too large") << QStringLiteral("large") << QStringLiteral("the key file %1 is too large to be a key file");
    }
    void key_file_kind_and_size()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir here;
        const QString path = here.filePath(QStringLiteral("firmware.key"));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else
            write_file(path, EmuBootService::test_key().text() + QByteArray(FirmwareKey::max_file_size, '#'));
        FirmwareKey key;
        QString problem;
        std::future<bool> loading = std::async(std::launch::async, [&] { return key.load(path, &problem); });
        if (loading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // A writer that comes and goes releases the blocked open.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            loading.wait();
            QFAIL("opening the key file blocked");
        }
        QVERIFY(!loading.get());
        QCOMPARE(problem, error.arg(path));
        QVERIFY(!key.valid());
    }

    // Without a usable key file nothing is sent: one warning box says that no key is installed
    // and why.
    void no_key_no_update_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("key_text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no key file named") << QByteArray() << QByteArray() << FirmwareKey::path_variable;
        QTest::newRow("key file missing") << QByteArray("missing.key") << QByteArray() << "cannot be read";
        QTest::newRow("key file of other text") << QByteArray("bad.key") << QByteArray("key = 0011\n")
                                                << "line 1: key needs exactly 32 hexadecimal digits";
    }
    void no_key_no_update()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, key_text);
        QFETCH(QString, reason);
        Rig rig;
        qunsetenv(FirmwareKey::path_variable);
        if (!variable.isEmpty()) {
            const QString path = rig.dir.filePath(QString::fromLatin1(variable));
            if (!key_text.isEmpty())
                write_file(path, key_text);
            qputenv(FirmwareKey::path_variable, path.toLocal8Bit());
        }
        QVERIFY(!rig.start_plain(random_bytes(1024, 14)));
        QVERIFY(!rig.txb.update.running());
        QCOMPARE(rig.take_frames(), QStringList());
        // One report, the box: the page shows a warning's text itself.
        const QStringList events = rig.take_events();
        QCOMPARE(events.size(), 1);
        QVERIFY2(events[0].startsWith(QStringLiteral("warning box No firmware key installed. | No firmware key is installed")),
                 qPrintable(events[0]));
        QVERIFY2(events[0].contains(reason), qPrintable(events[0]));
    }

    // The settings entry names the key file when the variable does not; the variable wins.
    void key_file_from_the_settings_entry()
    {
        Rig rig;
        qunsetenv(FirmwareKey::path_variable);
        QSettings settings(QString::fromLatin1(FirmwareKey::settings_organisation),
                           QString::fromLatin1(FirmwareKey::settings_application));
        settings.setValue(QString::fromLatin1(FirmwareKey::settings_entry), rig.key_path);
        settings.sync();
        QCOMPARE(FirmwareKey::configured_path(), rig.key_path);
        QVERIFY(rig.start_plain(random_bytes(1024, 15)));
        QCOMPARE(rig.txb.update.key, rig.key.key);

        qputenv(FirmwareKey::path_variable, "/elsewhere.key");
        QCOMPARE(FirmwareKey::configured_path(), QStringLiteral("/elsewhere.key"));
        settings.remove(QString::fromLatin1(FirmwareKey::settings_entry));
    }

    void key_file_format_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        const QByteArray key = "key = 000102030405060708090a0b0c0d0e0f\n";
        const QByteArray iv = "iv = A0A1A2A3A4A5A6A7A8A9AAABACADAEAF\n";
        const QByteArray masks = "mask_a = 0x01020304\nmask_b = fffefdfc\n";
        QTest::newRow("all four, comments and blanks")
            << "# test key\n\n  " + key + iv + "\r\n" + masks << QString();
        QTest::newRow("mask missing") << key + iv + "mask_a = 01020304\n" << "it does not give mask_b";
        QTest::newRow("key too short") << "key = 0102\n" + iv + masks << "line 1: key needs exactly 32 hexadecimal digits";
        QTest::newRow("not hexadecimal") << key + iv + "mask_a = 0102030g\nmask_b = 0\n"
                                         << "line 3: mask_a needs exactly 8 hexadecimal digits";
        QTest::newRow("value given twice") << key + key + iv + masks << "line 2 gives key a second time";
        QTest::newRow("unknown name") << key + iv + masks + "salt = 00\n" << "line 5 names an unknown value";
        QTest::newRow("no equals sign") << key + "iv A0A1\n" << "line 2 is not \"name = value\"";
    }
    void key_file_format()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        FirmwareKey key;
        QString problem;
        QCOMPARE(key.parse(text, &problem), error.isEmpty());
        QCOMPARE(problem, error);
        if (error.isEmpty()) {
            QCOMPARE(key.key.toHex(), QByteArray("000102030405060708090a0b0c0d0e0f"));
            QCOMPARE(key.iv.toHex(), QByteArray("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"));
            QCOMPARE(key.mask_a, 0x01020304u);
            QCOMPARE(key.mask_b, 0xfffefdfcu);
            FirmwareKey again;
            QVERIFY(again.parse(key.text(), nullptr));
            QCOMPARE(again.text(), key.text());
        } else {
            QVERIFY(!key.valid());
        }
    }

private:
    QTemporaryDir settings_dir;
};

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
