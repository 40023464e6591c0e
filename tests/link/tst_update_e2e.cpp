#include <QtTest>

#include <QTemporaryDir>

#include "EmuBootService.h"
#include "FirmwareImage.h"
#include "LiveLink.h"

using namespace txb_test;
using namespace firmware_test;

namespace {

constexpr uint32_t base = 0x08100000;

// The update of the live board object over the pseudo-terminal, against the emulated boot
// loader, with the key file of the tests' own key.
struct UpdateLink
{
    UpdateLink()
    {
        QObject::connect(&link.txb.update, &QUpdate::update_message, &link.txb,
                         [this](bool warning, bool box, const QString& info, const QString& status) {
                             events << QStringLiteral("%1%2 | %3")
                                           .arg(box ? (warning ? QStringLiteral("warning box ") : QStringLiteral("box "))
                                                    : QString(),
                                                info, status);
                         });
        key_path = dir.filePath(QStringLiteral("test.key"));
        write_file(key_path, key.text());
        qputenv(FirmwareKey::path_variable, key_path.toLocal8Bit());
    }
    ~UpdateLink() { qunsetenv(FirmwareKey::path_variable); }

    bool open()
    {
        QString error;
        return link.start(&error) && link.open();
    }

    bool start(const QByteArray& file_bytes, int interval_ms)
    {
        const QString path = dir.filePath(QStringLiteral("image.bin"));
        write_file(path, file_bytes);
        link.txb.update.file_name = path;
        link.txb.update.set_timer_interval(interval_ms);
        return link.txb.update.start();
    }

    bool ended() const
    {
        return !events.isEmpty() && events.last().contains(QLatin1String("box "));
    }

    // The host's boot-loader requests of one sub-command, in order.
    QList<EmuFrame> host_requests(uint8_t sub) const
    {
        QList<EmuFrame> frames;
        for (const EmuFrame& f : link.board.host_frames()) {
            if (f.cmd == 0xFF && f.sub == sub)
                frames << f;
        }
        return frames;
    }

    // The flash, decrypted by the boot loader, holds what the update decrypted from the file.
    // The restart request is the last frame, still on its way when the update reports.
    void check_flash()
    {
        QTRY_COMPARE_WITH_TIMEOUT(link.board.boot().restart_count(), 1, 10000);
        const QByteArray plain = link.txb.update.plain_image;
        QCOMPARE(link.board.boot().decrypted_flash(uint32_t(plain.size())), plain);
        QVERIFY(link.board.boot().confirmed());
    }

    QTemporaryDir dir;
    QString key_path;
    FirmwareKey key = EmuBootService::test_key();
    LiveLink link;
    QStringList events;
};

const QString done_box =
    QStringLiteral("box Update done. | Update done. TXB board will be restarted, wait until board startup and connect it again.");

QString failed(const char* step)
{
    return QStringLiteral("warning box Update failed. | Update failed in %1 step").arg(QLatin1String(step));
}

}  // namespace

class TestUpdateE2e : public QObject
{
    Q_OBJECT

private slots:
    // After the update the boot loader's decrypted flash equals the image of the file.
    void update_writes_the_image_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<int>("file_image_size");
        QTest::addColumn<uint>("board_id");
        QTest::newRow("three blocks") << random_bytes(3 * 1024, 21) << 3 * 1024 << 0x12345678u;
        QTest::newRow("five blocks and a short run") << random_bytes(6 * 1024, 22) << 5 * 1024 + 304 << 0x0A1B2C3Du;
    }
    void update_writes_the_image()
    {
        QFETCH(QByteArray, plain);
        QFETCH(int, file_image_size);
        QFETCH(uint, board_id);
        UpdateLink u;
        QVERIFY(u.open());
        u.link.board.boot().set_board_id(board_id);
        const QByteArray file = firmware_file(plain, u.key).left(16 + file_image_size);
        QVERIFY(u.start(file, 1000));
        QTRY_VERIFY_WITH_TIMEOUT(u.ended(), 60000);
        QCOMPARE(u.events.last(), done_box);
        u.check_flash();
        if (file_image_size % 1024 == 0)
            QCOMPARE(u.link.txb.update.plain_image, plain);

        const QList<EmuFrame> erase = u.host_requests(0x11);
        QCOMPARE(erase.size(), 1);
        QCOMPARE(EmuFrame::read_u32(erase[0].payload, 4), uint32_t(file.size()));
        QCOMPARE(u.host_requests(0x12).size(), (file_image_size + 1023) / 1024);
        QVERIFY(u.events.contains(QStringLiteral("TXB ID detected. | TXB ID is: 0x") +
                                  QStringLiteral("%1").arg(board_id, 8, 16, QLatin1Char('0')).toUpper()));
    }

    // Ten refusals of Erase are retried and the update goes on; an eleventh fails it naming
    // Erase, and nothing is written.
    void refused_erase_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::newRow("ten refusals") << 10;
        QTest::newRow("eleven refusals") << 11;
    }
    void refused_erase()
    {
        QFETCH(int, refusals);
        UpdateLink u;
        QVERIFY(u.open());
        u.link.board.boot().refuse_next(0x11, refusals);
        QVERIFY(u.start(firmware_file(random_bytes(2048, 23), u.key), 1000));
        QTRY_VERIFY_WITH_TIMEOUT(u.ended(), 60000);
        QCOMPARE(u.events.filter(QStringLiteral("Try Erase step again.")).size(), 10);
        QCOMPARE(u.host_requests(0x11).size(), 11);
        if (refusals == 10) {
            QCOMPARE(u.events.last(), done_box);
            u.check_flash();
        } else {
            QCOMPARE(u.events.last(), failed("Erase"));
            QVERIFY(u.host_requests(0x12).isEmpty());
            QCOMPARE(u.link.board.boot().restart_count(), 0);
        }
    }

    // The ID reply is lost; the board answers the mode request, so Get ID is repeated and
    // writing starts at block 0 once the ID arrives.
    void lost_id_reply_is_retried()
    {
        UpdateLink u;
        QVERIFY(u.open());
        u.link.board.boot().drop_next_replies(0x15, 1);
        QVERIFY(u.start(firmware_file(random_bytes(2048, 24), u.key), 200));
        QTRY_VERIFY_WITH_TIMEOUT(u.ended(), 60000);
        QCOMPARE(u.events.last(), done_box);
        QVERIFY(u.events.contains(
            QStringLiteral("TXB response timeout. | Timeout(1) in Get ID. calling TXB to get a response.")));
        QVERIFY(u.events.contains(QStringLiteral("TXB step failed. | Try Get ID step again.(1)")));
        QVERIFY(u.host_requests(0x15).size() >= 2);

        // Nothing was written before the second ID request; the first write is block 0.
        const QList<EmuFrame> frames = u.link.board.host_frames();
        int id_requests = 0;
        for (const EmuFrame& f : frames) {
            if (f.cmd == 0xFF && f.sub == 0x15)
                ++id_requests;
            if (f.cmd == 0xFF && f.sub == 0x12) {
                QVERIFY(id_requests >= 2);
                QCOMPARE(EmuFrame::read_u32(f.payload, 0), base);
                break;
            }
        }
        u.check_flash();
    }

    // Block 3 is stored wrong: its read-back is repeated ten times, then the update fails
    // naming Verify, and the board is neither confirmed nor restarted.
    void lasting_mismatch_fails_in_verify()
    {
        UpdateLink u;
        QVERIFY(u.open());
        u.link.board.boot().corrupt_next_writes(3, 1);
        QVERIFY(u.start(firmware_file(random_bytes(6 * 1024, 25), u.key), 1000));
        QTRY_VERIFY_WITH_TIMEOUT(u.ended(), 60000);
        QCOMPARE(u.events.last(), failed("Verify"));
        QCOMPARE(u.events.filter(QStringLiteral("Try Verify step again.")).size(), 10);
        int block_3_reads = 0;
        for (const EmuFrame& f : u.host_requests(0x13))
            block_3_reads += EmuFrame::read_u32(f.payload, 0) == base + 3 * 1024;
        QCOMPARE(block_3_reads, 11);
        QVERIFY(u.host_requests(0x1C).isEmpty());
        QVERIFY(u.host_requests(0x14).isEmpty());
        QVERIFY(!u.link.board.boot().confirmed());
        QCOMPARE(u.link.txb.update.step, int(QUpdate::Idle));
    }

    // Block 0 is stored wrong once: right after the hand-over, Write is repeated, the whole
    // image goes out again and is verified again.
    void mismatch_of_block_0_rewrites_the_image()
    {
        UpdateLink u;
        QVERIFY(u.open());
        u.link.board.boot().corrupt_next_writes(0, 1);
        QVERIFY(u.start(firmware_file(random_bytes(4 * 1024, 26), u.key), 1000));
        QTRY_VERIFY_WITH_TIMEOUT(u.ended(), 60000);
        QCOMPARE(u.events.last(), done_box);
        QVERIFY(u.events.contains(QStringLiteral("TXB step failed. | Try Write step again.(1)")));
        QCOMPARE(u.host_requests(0x12).size(), 8);
        u.check_flash();
    }

    // A board that falls silent fails the update after three timeouts, naming the step that
    // waits, and is never told to restart.
    void silent_board_fails_data()
    {
        QTest::addColumn<int>("silent_at");
        QTest::addColumn<QString>("step");
        QTest::newRow("at erase") << 0x11 << "Erase";
        QTest::newRow("at the first write") << 0x12 << "Write";
        QTest::newRow("at confirm") << 0x1C << "Verify";
    }
    void silent_board_fails()
    {
        QFETCH(int, silent_at);
        QFETCH(QString, step);
        UpdateLink u;
        QVERIFY(u.open());
        u.link.board.boot().go_silent_at(uint8_t(silent_at));
        QVERIFY(u.start(firmware_file(random_bytes(2048, 27), u.key), 100));
        QTRY_VERIFY_WITH_TIMEOUT(u.ended(), 60000);
        QCOMPARE(u.events.last(), failed(qPrintable(step)));
        QVERIFY(u.events.contains(
            QStringLiteral("TXB response timeout. | Timeout(3) in %1. calling TXB to get a response.").arg(step)));
        QVERIFY(u.host_requests(0x14).isEmpty());
        QVERIFY(!u.link.board.boot().confirmed());
        QVERIFY(!u.link.txb.update.running());
    }

    void file_without_the_tag_sends_nothing()
    {
        UpdateLink u;
        QVERIFY(u.open());
        const QByteArray file = firmware_file(random_bytes(2048, 28), u.key);
        QVERIFY(!u.start(QByteArray(16, 'T') + file.mid(16), 1000));
        QVERIFY(!u.link.txb.update.running());
        QCOMPARE(u.link.recorder.frames, QStringList());
        QCOMPARE(u.events, QStringList{QStringLiteral("warning box Firmware file not valid. | %1 does not begin with the "
                                                      "16-byte firmware tag: it is no TXB firmware file.")
                                           .arg(u.link.txb.update.file_name)});
    }
};

QTEST_GUILESS_MAIN(TestUpdateE2e)
#include "tst_update_e2e.moc"
