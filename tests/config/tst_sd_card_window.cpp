// The SD card tab through the window against the emulated board: the card's states and files,
// card recording with its report, format, delete, file sizes, and downloads, byte-exact or
// refused and failed without a file left behind, with what the tab says of each.
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>

#include "../app/DiskFault.h"
#include "EmuFrame.h"
#include "EmuSdService.h"
#include "SdDownload.h"
#include "ToolsWindow.h"

using namespace tools_test;
using Fault = EmuSdService::DownloadFault;
using Files = QList<EmuSdService::File>;
Q_DECLARE_METATYPE(EmuSdService::DownloadFault)

namespace {

constexpr int timeout = 20000;

// What the user did before reading the download's text.
enum class Step {
    FullDisk,         // a download onto a disk that fills
    SizeLimit,        // a download past the file-size limit
    RefusedName,      // a name no file takes, after a saved download
    ReplaceDeclined,  // "No" to replacing the file just saved
    SecondRequest,    // another file asked for while one arrives
    Unanswered,       // a request the board never answers
};

// The system's own words for a write that fails at `path` the way it fails there now: a file
// written past what the disk takes. Empty when it took everything.
QString write_failure(const QString& path, qint64 bytes)
{
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return probe.errorString();
    const QByteArray block(bytes, 'p');
    qint64 written = 0;
    while (written < bytes) {
        const qint64 n = probe.write(block.constData() + written, bytes - written);
        if (n <= 0)
            break;
        written += n;
    }
    const QString reason = written < bytes ? probe.errorString() : QString();
    probe.close();
    probe.remove();
    return reason;
}

QByteArray card_bytes(int size, int seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t x = uint32_t(seed) * 2654435761u;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Broken links too (QDir lists them as System entries).
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// The window on the SD card tab, connected, with the card's files listed.
struct SdWindow : ToolsWindow
{
    explicit SdWindow(const QList<EmuSdService::File>& card_files = {})
    {
        board.sd().set_files(card_files);
        user.chosen_folder = folder.path();
    }

    bool connect_and_list(int expected_files)
    {
        if (!connect(1))
            return false;
        click("pushButton_refresh_sd");
        return QTest::qWaitFor([&] { return files()->count() == expected_files && sd_info().contains(" files - "); },
                               timeout);
    }

    // Asks for card file `row`.
    void download(int row)
    {
        files()->setCurrentRow(row);
        click("pushButton_download_sd");
    }
    // The same with the board's replies in small pieces, so that the file is still arriving
    // while the test acts.
    void download_slowly(int row)
    {
        board.set_reply_split(64, 1);
        download(row);
    }

    QTemporaryDir folder;
};

}  // namespace

Q_DECLARE_METATYPE(Step)

class TestSdCardWindow : public QObject
{
    Q_OBJECT

private slots:
    // Every name is listed, however long the list's one message grows (13 bytes a name); the
    // summary counts them and gives the card's size.
    void list_of_every_name_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("300 files") << 300;
        QTest::newRow("700 files, 9100 bytes") << 700;
        QTest::newRow("5000 files, 65000 bytes") << 5000;
    }
    void list_of_every_name()
    {
        QFETCH(int, count);
        SdWindow w;
        w.board.sd().fill_files(count);
        w.board.sd().set_sectors(2 * 1048576);
        QVERIFY(w.connect_and_list(count));
        QCOMPARE(w.sd_info(), QStringLiteral("SD card detected. (%1 files - 1.00 GB)").arg(count));
        QCOMPARE(w.files()->item(0)->text(), QStringLiteral("REC_0001.klr"));
        QCOMPARE(w.files()->item(count - 1)->text(), QStringLiteral("REC_%1.klr").arg(count, 4, 10, QLatin1Char('0')));
        QCOMPARE(w.window->txb->parser.error_count, 0);
        QVERIFY(w.button("pushButton_start_sd")->isEnabled());
        QVERIFY(!w.button("pushButton_pause_sd")->isEnabled());
        QVERIFY(!w.button("pushButton_stop_sd")->isEnabled());
        QVERIFY(w.button("pushButton_download_sd")->isEnabled());
        QVERIFY(w.button("pushButton_format_sd")->isEnabled());
        QVERIFY(w.button("pushButton_delete_sd")->isHidden());
    }

    // What each card state shows and enables; a state above 5 only opens the file tools.
    void status_states_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("enabled");  // s start, p pause, t stop, f files (download), r format, l list
        QTest::newRow("not detected") << 0 << "SD card not detected." << "";
        QTest::newRow("corrupted") << 2 << "SD card corrupted." << "";
        QTest::newRow("format not valid") << 3 << "SD card Format isn't valid." << "r";
        QTest::newRow("recording") << 4 << "SD card recording." << "ptfrl";
        QTest::newRow("paused") << 5 << "SD card paused." << "ptfrl";
        QTest::newRow("unknown") << 6 << "SD card detected. (1 files - 1.00 MB)" << "sfrl";
    }
    void status_states()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QString, enabled);
        SdWindow w(Files{{"A", "x"}});
        w.board.sd().set_sectors(2048);
        QVERIFY(w.connect_and_list(1));
        QByteArray payload(1, char(state));
        payload += "REC_009.klr";
        QSignalSpy reply(w.window->txb, &QTXB::sd_status);
        w.board.send('s', 0xCD, payload);
        QTRY_VERIFY_WITH_TIMEOUT(!reply.isEmpty(), timeout);
        QCOMPARE(w.sd_info(), text);
        const std::pair<char, const char*> widgets[] = {{'s', "pushButton_start_sd"},   {'p', "pushButton_pause_sd"},
                                                        {'t', "pushButton_stop_sd"},    {'f', "pushButton_download_sd"},
                                                        {'r', "pushButton_format_sd"}, {'l', "listWidget_files"}};
        for (const auto& [key, name] : widgets)
            QVERIFY2(w.widget<QWidget>(name)->isEnabled() == enabled.contains(QLatin1Char(key)), name);
        QCOMPARE(w.files()->count(), enabled.contains(QLatin1Char('l')) ? 1 : 0);
        if (state == 5) {
            QCOMPARE(w.button("pushButton_pause_sd")->toolTip(), QStringLiteral("resume record on SD card"));
            QCOMPARE(w.window->sd_recording_file, QStringLiteral("REC_009.klr"));
        }
        // Recording and paused hold the label: a later status is ignored until a refresh.
        if (state == 4 || state == 5) {
            QVERIFY(w.window->sd_status_hold);
            QSignalSpy status(w.window->txb, &QTXB::sd_status);
            w.board.send('s', 0xCD, QByteArray(1, char(0)));
            QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), timeout);
            QCOMPARE(w.sd_info(), text);
        }
    }

    // A click asks for the size (a name starting with "/" asks nothing and clears the label).
    void file_size_and_folders()
    {
        SdWindow w({{"/DIR", ""}, {"REC_001", card_bytes(1300)}, {"REC_002", card_bytes(999)}});
        QVERIFY(w.connect_and_list(3));
        int mark = w.board.host_frame_count();
        w.click_file(1);
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("Size is 1.30 KBytes (REC_001)"), timeout);
        QTRY_COMPARE_WITH_TIMEOUT(w.sent_since(mark, 's'), described({frame('s', 'f', "REC_001")}), timeout);
        w.click_file(2);
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("Size is 999 Bytes (REC_002)"), timeout);
        mark = w.board.host_frame_count();
        w.click_file(0);
        QCOMPARE(w.sd_info(), QString());
        QCOMPARE(w.window->sd_selected_file, QStringLiteral("/DIR"));
        QTest::qWait(100);
        QVERIFY(w.sent_since(mark, 's').isEmpty());
    }

    // Start, pause, resume and stop, with the buttons, the settings lock and the report box.
    void card_recording()
    {
        SdWindow w;
        w.board.sd().set_record(card_bytes(100), {1234, 5, 67, 890});
        QVERIFY(w.connect_and_list(0));
        QPushButton* pause = w.button("pushButton_pause_sd");

        int mark = w.board.host_frame_count();
        w.click("pushButton_start_sd");
        QCOMPARE(w.sd_info(), QStringLiteral("request for record..."));
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File record started."), timeout);
        QTRY_COMPARE_WITH_TIMEOUT(w.sent_since(mark, 's'), described({frame('s', 'r'), frame('s', 'C')}), timeout);
        QVERIFY(!w.button("pushButton_start_sd")->isEnabled());
        QVERIFY(pause->isEnabled());
        QVERIFY(w.button("pushButton_stop_sd")->isEnabled());
        QVERIFY(!w.button("pushButton_format_sd")->isEnabled());
        QVERIFY(!w.button("pushButton_download_sd")->isEnabled());
        QVERIFY(!w.button("pushButton_lock")->isEnabled());
        QVERIFY(!w.widget<QTreeView>("treeView_config")->isEnabled());
        QCOMPARE(w.window->sd_recording_file, QStringLiteral("REC_001.klr"));

        w.click("pushButton_pause_sd");
        QCOMPARE(w.sd_info(), QStringLiteral("request for pause..."));
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File record paused."), timeout);
        QCOMPARE(pause->toolTip(), QStringLiteral("resume record on SD card"));
        QCOMPARE(icon_image(pause->icon()), resource_image("start.png"));
        w.click("pushButton_pause_sd");
        QCOMPARE(w.sd_info(), QStringLiteral("request for resume..."));
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File record resumed."), timeout);
        QCOMPARE(pause->toolTip(), QStringLiteral("pause record on SD card"));
        QCOMPARE(icon_image(pause->icon()), resource_image("pause.png"));

        w.click("pushButton_stop_sd");
        QCOMPARE(w.sd_info(), QStringLiteral("request for Stop..."));
        QTRY_VERIFY_WITH_TIMEOUT(!w.user.boxes.empty(), timeout);
        const auto& box = w.user.boxes.back();
        QCOMPARE(box.title, QStringLiteral("Recorded file report"));
        const QString head = QStringLiteral(
            "File \"REC_001.klr\" record stoped.\r\n1234 data sample recorded.\r\n5 interrupt sample recorded.\r\n"
            "67 magnet sample recorded.\r\n890 packet recorded.\r\nFile duration is ");
        QVERIFY2(box.text.startsWith(head) && box.text.endsWith(QStringLiteral(" s")), qPrintable(box.text));
        QVERIFY(box.text.mid(head.size()).chopped(2).toDouble() >= 0);
        QCOMPARE(w.sd_info(), QStringLiteral("Record stoped."));
        QVERIFY(w.button("pushButton_start_sd")->isEnabled());
        QVERIFY(!pause->isEnabled());
        QVERIFY(!w.button("pushButton_stop_sd")->isEnabled());
        QVERIFY(w.button("pushButton_download_sd")->isEnabled());
        QVERIFY(w.button("pushButton_lock")->isEnabled());
        QVERIFY(w.widget<QTreeView>("treeView_config")->isEnabled());
        // The status asked for after the stop leaves the label alone; the list shows the file.
        QTRY_COMPARE_WITH_TIMEOUT(w.files()->count(), 1, timeout);
        QCOMPARE(w.sd_info(), QStringLiteral("Record stoped."));
        QVERIFY(w.window->sd_recording_file.isEmpty());
    }

    // A stop whose recording the board named no file for, with no start confirmed at all (no
    // duration either) or with a start report that carries no name.
    void stop_report_without_a_name_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("text");  // up to the duration, whose seconds vary
        QTest::newRow("no start confirmed")
            << false
            << "Record stoped. The board did not name the file.\r\n16843009 data sample recorded.\r\n"
               "16843009 interrupt sample recorded.\r\n16843009 magnet sample recorded.\r\n"
               "16843009 packet recorded.\r\nFile duration is (Not available)";
        QTest::newRow("start names no file")
            << true
            << "Record stoped. The board did not name the file.\r\n1234 data sample recorded.\r\n"
               "5 interrupt sample recorded.\r\n67 magnet sample recorded.\r\n890 packet recorded.\r\n"
               "File duration is ";
    }
    void stop_report_without_a_name()
    {
        QFETCH(bool, started);
        QFETCH(QString, text);
        SdWindow w;
        w.board.sd().set_unnamed_recording(true);
        w.board.sd().set_record(card_bytes(100), {1234, 5, 67, 890});
        QVERIFY(w.connect_and_list(0));
        if (started) {
            w.click("pushButton_start_sd");
            QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File record started."), timeout);
            w.click("pushButton_stop_sd");
        } else {
            w.board.send('s', 0xFC, QByteArray(17, char(1)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.user.boxes.empty(), timeout);
        QCOMPARE(w.user.boxes.back().title, QStringLiteral("Recorded file report"));
        const QString shown = w.user.boxes.back().text;
        if (started) {
            QVERIFY2(shown.startsWith(text) && shown.endsWith(QStringLiteral(" s")), qPrintable(shown));
            QVERIFY(shown.mid(text.size()).chopped(2).toDouble() >= 0);
        } else {
            QCOMPARE(shown, text);
        }
        QCOMPARE(w.sd_info(), QStringLiteral("Record stoped."));
    }

    void recording_error()
    {
        SdWindow w;
        QVERIFY(w.connect_and_list(0));
        w.click("pushButton_start_sd");
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File record started."), timeout);
        w.board.send('s', 0xFE, QByteArray(1, char(0)));  // no error: nothing changes
        w.board.send('s', 0xFE, QByteArray(1, char(1)));
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("Error on file recording."), timeout);
        QVERIFY(w.button("pushButton_start_sd")->isEnabled());
        QVERIFY(!w.button("pushButton_stop_sd")->isEnabled());
        QVERIFY(!w.button("pushButton_pause_sd")->isEnabled());
        QVERIFY(w.button("pushButton_lock")->isEnabled());
        QVERIFY(w.widget<QTreeView>("treeView_config")->isEnabled());
        QVERIFY(w.window->sd_recording_file.isEmpty());
        QVERIFY(w.user.boxes.empty());
    }

    // Format: the board's states one after the other; "formatted" refreshes the card.
    void format_states()
    {
        SdWindow w({{"A", "x"}, {"B", "y"}});
        QVERIFY(w.connect_and_list(2));
        w.board.send('s', 0xCE, QByteArray(1, char(2)));
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("SD format started."), timeout);
        QCOMPARE(status_text(*w.window), QStringLiteral("Please wait until complete format. it depends on SD card size."));
        w.board.send('s', 0xCE, QByteArray(1, char(0)));
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("SD card not formated."), timeout);
        QSignalSpy format(w.window->txb, &QTXB::sd_format);
        w.board.send('s', 0xCE, QByteArray(1, char(3)));
        QTRY_VERIFY_WITH_TIMEOUT(!format.isEmpty(), timeout);
        QCOMPARE(w.sd_info(), QStringLiteral("SD card not formated."));

        // The button: the emulated card answers "started", then "formatted", and is empty.
        const int mark = w.board.host_frame_count();
        w.click("pushButton_format_sd");
        QCOMPARE(w.sd_info(), QStringLiteral("request for format..."));
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("SD card detected. (0 files - 1.84 GB)"), timeout);
        QTRY_COMPARE_WITH_TIMEOUT(w.sent_since(mark, 's'), described({frame('s', 'e'), frame('s', 'C')}), timeout);
        QCOMPARE(w.files()->count(), 0);
        QCOMPARE(status_text(*w.window), QString());
    }

    // Formatting erases every recording: the button asks first, naming what the card holds
    // (or that its files are not known), and sends nothing on No.
    void format_asks_first_data()
    {
        QTest::addColumn<int>("state");  // the card's state before the click
        QTest::addColumn<bool>("answer_yes");
        QTest::addColumn<QString>("question");
        const QString three = QStringLiteral("The SD card holds 3 files; formatting erases them all. Format the card?");
        QTest::newRow("3 files, No") << 1 << false << three;
        QTest::newRow("3 files, Yes") << 1 << true << three;
        QTest::newRow("format not valid, No")
            << 3 << false
            << "The SD card's files are not known; formatting erases whatever it holds. Format the card?";
    }
    void format_asks_first()
    {
        QFETCH(int, state);
        QFETCH(bool, answer_yes);
        QFETCH(QString, question);
        SdWindow w({{"REC_001", "x"}, {"REC_002", "y"}, {"REC_003", "z"}});
        QVERIFY(w.connect_and_list(3));
        if (state != 1) {
            w.board.sd().set_state(uint8_t(state));
            w.click("pushButton_refresh_sd");
            QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("SD card Format isn't valid."), timeout);
        }
        const QString before = w.sd_info();
        w.user.answer_yes = answer_yes;
        const int mark = w.board.host_frame_count();
        w.click("pushButton_format_sd");
        QCOMPARE(w.user.boxes.size(), std::size_t(1));
        QCOMPARE(w.user.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(w.user.boxes[0].title, QStringLiteral("format SD card"));
        QCOMPARE(w.user.boxes[0].text, question);
        if (answer_yes) {
            QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("SD card detected. (0 files - 1.84 GB)"), timeout);
            QTRY_COMPARE_WITH_TIMEOUT(w.sent_since(mark, 's'), described({frame('s', 'e'), frame('s', 'C')}),
                                      timeout);
            QVERIFY(w.board.sd().files().isEmpty());
            return;
        }
        // The next request's answer is in: a format sent before it would have been answered.
        QVERIFY(earlier_messages_taken(*w.window->txb, timeout));
        QVERIFY(w.sent_since(mark, 's').isEmpty());
        QCOMPARE(w.board.sd().files().size(), qsizetype(3));
        QCOMPARE(w.sd_info(), before);
        QCOMPARE(w.files()->count(), state == 1 ? 3 : 0);
    }

    // Delete is reached through its slot (the button is hidden): it needs a selected file.
    void delete_file()
    {
        SdWindow w({{"A", "x"}, {"B", "y"}});
        QVERIFY(w.connect_and_list(2));
        int mark = w.board.host_frame_count();
        w.files()->setCurrentItem(nullptr);
        w.invoke("on_pushButton_delete_sd_clicked");
        QCOMPARE(w.user.boxes.size(), size_t(1));
        QCOMPARE(w.user.boxes.back().title, QStringLiteral("file delete"));
        QCOMPARE(w.user.boxes.back().text, QStringLiteral("first select a file please."));

        w.click_file(0);
        QTRY_VERIFY_WITH_TIMEOUT(w.sd_info().startsWith(QStringLiteral("Size is")), timeout);
        mark = w.board.host_frame_count();
        w.invoke("on_pushButton_delete_sd_clicked");
        QCOMPARE(w.sd_info(), QStringLiteral("Request for deleting file..."));
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File deleted. (A)"), timeout);
        // The delete asks for the status, and so does its confirmation.
        QTRY_COMPARE_WITH_TIMEOUT(w.sent_since(mark, 's'),
                                  described({frame('s', 'c', "A"), frame('s', 'C'), frame('s', 'C')}), timeout);
        QTRY_COMPARE_WITH_TIMEOUT(w.files()->count(), 1, timeout);
        QCOMPARE(w.files()->item(0)->text(), QStringLiteral("B"));
        QCOMPARE(w.sd_info(), QStringLiteral("File deleted. (A)"));

        // The board's refusal.
        w.board.send('s', 0xFD, QByteArray(1, char(0)));
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("Cannot delete file."), timeout);
    }

    // A 1 MB file arrives byte-exact with its chunks in order, the last cut at the size; a
    // chunk out of its place ends the download, and an announcement larger than the file fails
    // at the end; neither leaves a file.
    void download_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("pattern");  // of the label at the end
        const QString saved = QRegularExpression::escape(QStringLiteral("File downloaded successfully. (REC_007.klr)"));
        const QString misplaced = QStringLiteral("Download failed: the board sent a piece of REC_007\\.klr out of its "
                                                 "place \\(at byte %1, where byte %2 was next\\)\\. Nothing of it "
                                                 "was kept\\.");
        QTest::newRow("in order") << Fault::None << saved;
        QTest::newRow("shuffled") << Fault::Shuffled << misplaced.arg(QStringLiteral("\\d+"), QStringLiteral("\\d+"));
        QTest::newRow("chunk past the end") << Fault::PastEnd << saved;
        // 2049 sectors, the 1025th left out: the 1026th comes where the 1025th was next.
        QTest::newRow("chunk left out") << Fault::MissingChunk << misplaced.arg(1025 * 512).arg(1024 * 512);
        QTest::newRow("4 GiB - 1 announced") << Fault::Oversized << QStringLiteral("Download failed\\.");
    }
    void download()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, pattern);
        const QByteArray data = card_bytes(1 << 20) + card_bytes(300, 2);
        SdWindow w(Files{{"/REC/REC_007", data}});
        w.board.sd().set_download_fault(fault);
        QVERIFY(w.connect_and_list(1));
        w.files()->setCurrentRow(0);
        const int mark = w.board.host_frame_count();
        w.click("pushButton_download_sd");
        // It starts where the window keeps its records, not at the root.
        QCOMPARE(w.user.folder_dialogs, QStringList{"Select save folder|" + QDir::currentPath() + "/Record"});
        QCOMPARE(w.sd_info(), QStringLiteral("Request for downloading file..."));
        QCOMPARE(w.window->sd_selected_file, QStringLiteral("/REC/REC_007.klr"));
        QTRY_COMPARE_WITH_TIMEOUT(w.sent_since(mark, 's'), described({frame('s', 'd', "/REC/REC_007")}), timeout);
        const QRegularExpression end(QStringLiteral("^") + pattern + QStringLiteral("$"));
        QTRY_VERIFY2_WITH_TIMEOUT(end.match(w.sd_info()).hasMatch(), qPrintable(w.sd_info()), timeout);
        if (w.sd_info().startsWith(QStringLiteral("File downloaded"))) {
            QCOMPARE(read_file(w.folder.filePath(QStringLiteral("REC_007.klr"))), data);
            QCOMPARE(entries(w.folder.path()), QStringList{QStringLiteral("REC_007.klr")});
        } else {
            QVERIFY(!w.window->sd_download.running());
            QVERIFY(entries(w.folder.path()).isEmpty());
        }
    }

    // A chunk that is not the next one, or lies past the size, ends the download saying so
    // with the file's name: nothing is kept, the rest of that reply is ignored, the end report
    // "done" too, and the next download of the file is whole. The test plays the board's reply
    // to a request of a file of 2048 bytes; `sectors` are the chunks' sector numbers.
    void chunk_out_of_its_place_data()
    {
        QTest::addColumn<uint32_t>("size");  // announced
        QTest::addColumn<QList<uint32_t>>("sectors");
        QTest::addColumn<QString>("text");
        const QString misplaced = QStringLiteral("Download failed: the board sent a piece of REC_001.klr out of its "
                                                 "place (at byte %1, where byte %2 was next). Nothing of it was kept.");
        const QString past = QStringLiteral("Download failed: the board sent a piece of REC_001.klr past its end (at "
                                            "byte %1 of a file of %2 bytes). Nothing of it was kept.");
        // 2^31 announced: the last sector's chunk made a partial file of 2 GiB, "Downloading 100%".
        QTest::newRow("far ahead") << 0x80000000u << QList<uint32_t>{0, 4194303, 1, 2, 3}
                                   << misplaced.arg(4194303ull * 512).arg(512);
        QTest::newRow("one ahead") << 2048u << QList<uint32_t>{0, 2, 1, 3} << misplaced.arg(1024).arg(512);
        QTest::newRow("a repeat") << 2048u << QList<uint32_t>{0, 1, 1, 2, 3} << misplaced.arg(512).arg(1024);
        QTest::newRow("at the size, after the whole file")
            << 2048u << QList<uint32_t>{0, 1, 2, 3, 4} << past.arg(2048).arg(2048);
        QTest::newRow("past the size, in place of the last")
            << 2048u << QList<uint32_t>{0, 1, 2, 5} << past.arg(2560).arg(2048);
    }
    void chunk_out_of_its_place()
    {
        QFETCH(uint32_t, size);
        QFETCH(QList<uint32_t>, sectors);
        QFETCH(QString, text);
        const QByteArray card = card_bytes(2048);
        SdWindow w(Files{{"REC_001", card}});
        QVERIFY(w.connect_and_list(1));
        w.board.sd().set_download_fault(Fault::Unanswered);
        w.files()->setCurrentRow(0);
        w.click("pushButton_download_sd");
        QByteArray size_reply(1, char(1));
        EmuFrame::append_u32(size_reply, size);
        w.board.send('s', 0xF8, size_reply);
        for (uint32_t sector : sectors) {
            QByteArray chunk;
            EmuFrame::append_u32(chunk, sector);
            w.board.send('s', 0xF7, chunk + card.mid(qsizetype(sector % 4) * 512, 512));
        }
        w.board.send('s', 0xF6, QByteArray(1, char(1)));
        QVERIFY(earlier_messages_taken(*w.window->txb, timeout));
        QCOMPARE(w.sd_info(), text);
        QVERIFY(!w.window->sd_download.running());
        QVERIFY(entries(w.folder.path()).isEmpty());

        w.board.sd().set_download_fault(Fault::None);
        w.click("pushButton_download_sd");
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File downloaded successfully. (REC_001.klr)"), timeout);
        QCOMPARE(entries(w.folder.path()), QStringList{QStringLiteral("REC_001.klr")});
        QCOMPARE(read_file(w.folder.filePath(QStringLiteral("REC_001.klr"))), card);
    }

    // A refused size reply followed by chunks and an end report anyway: nothing is written and
    // the label keeps the refusal.
    void refused_download_with_stray_chunks()
    {
        SdWindow w(Files{{"REC_001", card_bytes(5000)}});
        w.board.sd().set_download_fault(Fault::RefusedThenSent);
        QVERIFY(w.connect_and_list(1));
        w.click_file(0);
        QTRY_VERIFY_WITH_TIMEOUT(w.sd_info().startsWith(QStringLiteral("Size is")), timeout);
        QSignalSpy end(w.window->txb, &QTXB::sd_file_download_done);
        w.click("pushButton_download_sd");
        QTRY_VERIFY_WITH_TIMEOUT(!end.isEmpty(), timeout);
        QCOMPARE(w.sd_info(), QStringLiteral("Cannot download file."));
        QVERIFY(entries(w.folder.path()).isEmpty());
        QVERIFY(!w.window->sd_download.running());
    }

    // Names the card lists that are no plain file name are refused before anything is sent;
    // a name with folders is saved under its last component inside the chosen folder.
    void hostile_names()
    {
        QTemporaryDir root;
        const QString inside = root.filePath(QStringLiteral("downloads"));
        QVERIFY(QDir().mkpath(inside));
        SdWindow w({{"..", "x"}, {"/DIR/..", "x"}, {"a:b", "x"}, {"bad\x01name", "x"}, {"", "x"}, {"../../escape", "ok"}});
        w.user.chosen_folder = inside;
        QVERIFY(w.connect_and_list(6));
        for (int row = 0; row < 5; ++row) {
            w.files()->setCurrentRow(row);
            const int mark = w.board.host_frame_count();
            const size_t boxes = w.user.boxes.size();
            w.click("pushButton_download_sd");
            QCOMPARE(w.user.boxes.size(), boxes + 1);
            QCOMPARE(w.user.boxes.back().title, QStringLiteral("file download"));
            QVERIFY2(w.user.boxes.back().text.contains(QStringLiteral("cannot be saved on the PC")),
                     qPrintable(w.user.boxes.back().text));
            QVERIFY(w.user.folder_dialogs.isEmpty());
            QTest::qWait(50);
            QVERIFY(w.sent_since(mark, 's').isEmpty());
        }
        w.files()->setCurrentRow(5);
        w.click("pushButton_download_sd");
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File downloaded successfully. (escape.klr)"), timeout);
        QCOMPARE(entries(root.path()), QStringList{QStringLiteral("downloads")});
        QCOMPARE(entries(inside), QStringList{QStringLiteral("escape.klr")});
        QCOMPARE(read_file(inside + QStringLiteral("/escape.klr")), QByteArray("ok"));
    }

    // An earlier download of the same name is replaced only when the user agrees.
    void existing_file_replaced_on_yes()
    {
        SdWindow w(Files{{"REC_001", card_bytes(3000)}});
        QVERIFY(w.connect_and_list(1));
        const QString target = w.folder.filePath(QStringLiteral("REC_001.klr"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        w.files()->setCurrentRow(0);

        w.user.answer_yes = false;
        const int mark = w.board.host_frame_count();
        w.click("pushButton_download_sd");
        QCOMPARE(w.user.boxes.back().icon, QMessageBox::Question);
        QTest::qWait(50);
        QVERIFY(w.sent_since(mark, 's').isEmpty());
        QCOMPARE(read_file(target), QByteArray("earlier"));

        w.user.answer_yes = true;
        w.click("pushButton_download_sd");
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File downloaded successfully. (REC_001.klr)"), timeout);
        QCOMPARE(read_file(target), card_bytes(3000));
    }

    // A link planted in the chosen folder, to a file outside it or to a name not there yet: at
    // "<NAME>.klr.part", or at the target's name, which is asked about as an existing file. The
    // card's data never goes through it, what it leads to stays as it was, and the saved
    // ".klr" is a regular file; answered No, nothing is sent.
    void planted_link_data()
    {
        QTest::addColumn<QString>("link_name");
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<bool>("answer_yes");
        QTest::newRow("partial name, to a file") << "REC_001.klr.part" << false << true;
        QTest::newRow("partial name, to nothing") << "REC_001.klr.part" << true << true;
        QTest::newRow("target, to nothing, Yes") << "REC_001.klr" << true << true;
        QTest::newRow("target, to nothing, No") << "REC_001.klr" << true << false;
    }
    void planted_link()
    {
        QFETCH(QString, link_name);
        QFETCH(bool, dangling);
        QFETCH(bool, answer_yes);
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("victim.klr"));
        if (!dangling) {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not yours");
        }
        SdWindow w(Files{{"REC_001", card_bytes(40000)}});
        const QString link = w.folder.filePath(link_name);
        QVERIFY(QFile::link(victim, link));
        const bool at_target = link_name == QStringLiteral("REC_001.klr");
        QVERIFY(w.connect_and_list(1));
        w.user.answer_yes = answer_yes;
        w.files()->setCurrentRow(0);
        const int mark = w.board.host_frame_count();
        w.click("pushButton_download_sd");

        const QString target = w.folder.filePath(QStringLiteral("REC_001.klr"));
        QCOMPARE(!w.user.boxes.empty() && w.user.boxes.back().icon == QMessageBox::Question, at_target);
        if (answer_yes) {
            QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File downloaded successfully. (REC_001.klr)"),
                                      timeout);
            QVERIFY(QFileInfo(target).isFile() && !QFileInfo(target).isSymLink());
            QCOMPARE(read_file(target), card_bytes(40000));
        } else {
            QTest::qWait(50);
            QVERIFY(w.sent_since(mark, 's').isEmpty());
            QCOMPARE(QFileInfo(target).symLinkTarget(), victim);
        }
        if (dangling)
            QVERIFY(!QFileInfo(victim).exists() && !QFileInfo(victim).isSymLink());
        else
            QCOMPARE(read_file(victim), QByteArray("not yours"));
        QCOMPARE(entries(outside.path()), dangling ? QStringList{} : QStringList{QStringLiteral("victim.klr")});
        QStringList expected{QStringLiteral("REC_001.klr")};
        if (!at_target) {
            expected << link_name;
            QCOMPARE(QFileInfo(link).symLinkTarget(), victim);
        }
        QCOMPARE(entries(w.folder.path()), expected);
    }

    // Card names whose ".klr" the folder takes are saved, up to 255 bytes; a longer one is
    // refused before anything is sent, saying why.
    void long_card_names_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("saved");
        QTest::newRow("247 characters") << 247 << true;
        QTest::newRow("251 characters, 255 with .klr") << 251 << true;
        QTest::newRow("252 characters") << 252 << false;
        QTest::newRow("300 characters") << 300 << false;
    }
    void long_card_names()
    {
        QFETCH(int, length);
        QFETCH(bool, saved);
        const QByteArray name = QByteArray("REC_") + QByteArray(length - 4, 'x');
        SdWindow w(Files{{name, card_bytes(2000)}});
        QVERIFY(w.connect_and_list(1));
        w.files()->setCurrentRow(0);
        const int mark = w.board.host_frame_count();
        w.click("pushButton_download_sd");
        const QString local = QString::fromLatin1(name) + QStringLiteral(".klr");
        if (saved) {
            QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File downloaded successfully. (") + local + ")",
                                      timeout);
            QCOMPARE(entries(w.folder.path()), QStringList{local});
            QCOMPARE(read_file(w.folder.filePath(local)), card_bytes(2000));
            return;
        }
        QCOMPARE(w.user.boxes.size(), std::size_t(1));
        QCOMPARE(w.user.boxes.back().icon, QMessageBox::Warning);
        QCOMPARE(w.user.boxes.back().title, QStringLiteral("file download"));
        QCOMPARE(w.user.boxes.back().text, QStringLiteral("The card's file \"") + QString::fromLatin1(name) +
                                               QStringLiteral("\" cannot be saved on the PC: its name is too long "
                                                              "for the folder \"") +
                                               w.folder.path() + QStringLiteral("\"."));
        QTest::qWait(50);
        QVERIFY(w.sent_since(mark, 's').isEmpty());
        QVERIFY(entries(w.folder.path()).isEmpty());
    }

    // A file of the download's name that appears while the card's file arrives is asked about
    // at the end: kept on No, replaced on Yes.
    void file_appearing_during_the_download_data()
    {
        QTest::addColumn<bool>("answer_yes");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void file_appearing_during_the_download()
    {
        QFETCH(bool, answer_yes);
        SdWindow w(Files{{"REC_001", card_bytes(256 * 1024)}});
        QVERIFY(w.connect_and_list(1));
        w.user.answer_yes = answer_yes;
        w.download_slowly(0);
        QTRY_VERIFY_WITH_TIMEOUT(w.sd_info().startsWith(QStringLiteral("Downloading")), timeout);
        QVERIFY(w.user.boxes.empty());
        const QString target = w.folder.filePath(QStringLiteral("REC_001.klr"));
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        other.write("someone else's");
        other.close();

        const QString saved = QStringLiteral("File downloaded successfully. (REC_001.klr)");
        const QString kept = QStringLiteral("File not saved: \"") + target + QStringLiteral("\" already exists.");
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), answer_yes ? saved : kept, 60000);
        QCOMPARE(w.user.boxes.size(), std::size_t(1));
        QCOMPARE(w.user.boxes[0].icon, QMessageBox::Question);
        QCOMPARE(w.user.boxes[0].text, QStringLiteral("\"") + target + QStringLiteral("\" already exists. Replace it?"));
        QCOMPARE(read_file(target), answer_yes ? card_bytes(256 * 1024) : QByteArray("someone else's"));
        QCOMPARE(entries(w.folder.path()), QStringList{QStringLiteral("REC_001.klr")});
    }

    // A click on another file during a download leaves the download's name alone.
    void other_file_clicked_during_a_download()
    {
        SdWindow w({{"FIRST", card_bytes(200000)}, {"SECOND", card_bytes(10)}});
        QVERIFY(w.connect_and_list(2));
        w.files()->setCurrentRow(0);
        w.click("pushButton_download_sd");
        w.click_file(1);
        QCOMPARE(w.window->sd_selected_file, QStringLiteral("SECOND"));
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File downloaded successfully. (FIRST.klr)"), timeout);
        QCOMPARE(entries(w.folder.path()), QStringList{QStringLiteral("FIRST.klr")});
        QCOMPARE(read_file(w.folder.filePath(QStringLiteral("FIRST.klr"))), card_bytes(200000));
    }

    // A second download asked for while the first is arriving: the board ends the first, whose
    // partial file goes, and the second is saved under its own name.
    void second_download_before_the_first_ends()
    {
        SdWindow w({{"BIG", card_bytes(256 * 1024)}, {"SMALL", card_bytes(1300)}});
        QVERIFY(w.connect_and_list(2));
        w.download_slowly(0);
        QTRY_VERIFY_WITH_TIMEOUT(w.sd_info().startsWith(QStringLiteral("Downloading")), timeout);
        w.files()->setCurrentRow(1);
        w.click("pushButton_download_sd");
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File downloaded successfully. (SMALL.klr)"), 60000);
        QCOMPARE(entries(w.folder.path()), QStringList{QStringLiteral("SMALL.klr")});
        QCOMPARE(read_file(w.folder.filePath(QStringLiteral("SMALL.klr"))), card_bytes(1300));
        QCOMPARE(w.board.sd().downloads_finished(), 1);
    }

    // The link closing at a quarter of a download, the board lost (the emulator closes its
    // side) or the user disconnecting: the partial file goes, and the tab says the download
    // failed instead of the last percentage.
    void link_closed_during_a_download_data()
    {
        QTest::addColumn<bool>("board_lost");
        QTest::newRow("board lost") << true;
        QTest::newRow("disconnected") << false;
    }
    void link_closed_during_a_download()
    {
        QFETCH(bool, board_lost);
        SdWindow w(Files{{"REC_001", card_bytes(256 * 1024)}});
        QVERIFY(w.connect_and_list(1));
        w.download_slowly(0);
        const QRegularExpression downloading(QStringLiteral("^Downloading (\\d+)% \\(REC_001\\.klr\\)$"));
        QTRY_VERIFY_WITH_TIMEOUT(downloading.match(w.sd_info()).captured(1).toInt() >= 25, 60000);
        const int percent = downloading.match(w.sd_info()).captured(1).toInt();
        QVERIFY2(percent < 100, qPrintable(w.sd_info()));
        QVERIFY(w.window->sd_download.running());
        QCOMPARE(entries(w.folder.path()).size(), qsizetype(1));  // the partial file
        if (board_lost)
            w.board.stop();
        else
            w.click("pushButton_connect");
        QTRY_VERIFY_WITH_TIMEOUT(!w.window->serial->isOpen(), timeout);
        QCOMPARE(w.sd_info(), QStringLiteral("Download failed: the connection to the board closed. (REC_001.klr)"));
        const QString status = status_text(*w.window);
        QVERIFY2(board_lost ? status.contains(QStringLiteral(" lost: ")) : status == QStringLiteral("Port disconnected."),
                 qPrintable(status));
        QVERIFY(!w.window->sd_download.running());
        QVERIFY(entries(w.folder.path()).isEmpty());
    }

    // What the label says when a download goes wrong on the PC's side, is refused, is replaced
    // by another, or is never answered ({folder} the chosen folder, {reason} the system's words
    // for the failure, taken from a write that fails the same way there).
    void download_texts_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("text");
        const QString not_written = QStringLiteral("Download failed: cannot write {folder}/BIG.klr: {reason}. Nothing was kept.");
        QTest::newRow("full disk") << Step::FullDisk << not_written;
        QTest::newRow("file-size limit") << Step::SizeLimit << not_written;
        QTest::newRow("refused name after a saved download")
            << Step::RefusedName << "The card's file \"a:b\" cannot be saved on the PC: it holds ':'.";
        QTest::newRow("replace declined after a saved download")
            << Step::ReplaceDeclined << "File not saved: \"{folder}/SMALL.klr\" already exists.";
        QTest::newRow("second request while one arrives")
            << Step::SecondRequest
            << "Request for downloading file... The download of BIG.klr was abandoned; nothing of it was kept.";
        QTest::newRow("size request unanswered")
            << Step::Unanswered << "Download failed: the board did not answer within 5 s. (SMALL.klr)";
    }
    void download_texts()
    {
        QFETCH(Step, step);
        QFETCH(QString, text);
        SdWindow w({{"BIG", card_bytes(256 * 1024)}, {"SMALL", card_bytes(1300)}, {"a:b", "x"}});
        QVERIFY(w.connect_and_list(3));
        QString folder = w.folder.path();
        const QString saved_small = QStringLiteral("File downloaded successfully. (SMALL.klr)");
        std::unique_ptr<DiskFault> disk;
        QElapsedTimer asked;
        int mark = 0;
        switch (step) {
        case Step::FullDisk:
        case Step::SizeLimit: {
            folder = w.folder.filePath(QStringLiteral("disk"));
            disk = std::make_unique<DiskFault>(step == Step::FullDisk ? DiskFault::FullDisk : DiskFault::SizeLimit,
                                               folder, 64 * 1024);
            if (!disk->available)
                QSKIP("a tmpfs cannot be mounted here");
            QVERIFY(disk->arm());
            const QString reason = write_failure(folder + QStringLiteral("/probe"), 128 * 1024);
            QVERIFY(!reason.isEmpty());
            text.replace(QStringLiteral("{reason}"), reason);
            w.user.chosen_folder = folder;
            w.download(0);
            break;
        }
        case Step::RefusedName:
        case Step::ReplaceDeclined:
            w.download(1);
            QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), saved_small, timeout);
            w.user.answer_yes = false;
            mark = w.board.host_frame_count();
            w.download(step == Step::RefusedName ? 2 : 1);
            break;
        case Step::SecondRequest:
            w.download_slowly(0);
            QTRY_VERIFY_WITH_TIMEOUT(w.sd_info().startsWith(QStringLiteral("Downloading")), timeout);
            w.download(1);
            break;
        case Step::Unanswered:
            w.board.sd().set_download_fault(Fault::Unanswered);
            asked.start();
            w.download(1);
            QCOMPARE(w.sd_info(), QStringLiteral("Request for downloading file..."));
            break;
        }
        text.replace(QStringLiteral("{folder}"), folder);
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), text, SdDownload::answer_time_ms + timeout);

        switch (step) {
        case Step::FullDisk:
        case Step::SizeLimit:
            disk->disarm();
            QVERIFY(!w.window->sd_download.running());
            QCOMPARE(entries(folder), QStringList());
            break;
        case Step::RefusedName:
        case Step::ReplaceDeclined:
            QCOMPARE(w.user.boxes.size(), std::size_t(1));
            if (step == Step::RefusedName)
                QCOMPARE(w.user.boxes.back().text, text);
            QTest::qWait(50);
            QVERIFY(w.sent_since(mark, 's').isEmpty());
            QCOMPARE(entries(folder), QStringList{QStringLiteral("SMALL.klr")});
            break;
        case Step::SecondRequest:
            // The first's partial file is gone at once; the second is saved whole.
            QCOMPARE(entries(folder), QStringList());
            QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), saved_small, 60000);
            QCOMPARE(entries(folder), QStringList{QStringLiteral("SMALL.klr")});
            QCOMPARE(read_file(w.folder.filePath(QStringLiteral("SMALL.klr"))), card_bytes(1300));
            break;
        case Step::Unanswered: {
            QVERIFY2(asked.elapsed() >= SdDownload::answer_time_ms, qPrintable(QString::number(asked.elapsed())));
            // An answer that comes after all is the given-up request's: it is dropped, saying
            // so, and the next request is answered as its own.
            QByteArray size_reply(1, char(1));
            EmuFrame::append_u32(size_reply, 1300);
            QByteArray chunk;
            EmuFrame::append_u32(chunk, 0);
            w.board.send('s', 0xF8, size_reply);
            w.board.send('s', 0xF7, chunk + card_bytes(1300));
            w.board.send('s', 0xF6, QByteArray(1, char(1)));
            QVERIFY(earlier_messages_taken(*w.window->txb, timeout));
            QCOMPARE(w.sd_info(), QStringLiteral("The board's reply for SMALL.klr came after that download was given "
                                                 "up and was dropped; nothing of it was kept."));
            QCOMPARE(entries(folder), QStringList());
            w.board.sd().set_download_fault(Fault::None);
            w.download(1);
            QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), saved_small, timeout);
            QCOMPARE(read_file(w.folder.filePath(QStringLiteral("SMALL.klr"))), card_bytes(1300));
            break;
        }
        }
    }

    // The board answers A late, after A was given up and B asked for: A's reply, which names
    // no file, is dropped as A's and said so, and B is saved with B's own bytes.
    void late_reply_data()
    {
        QTest::addColumn<int>("late_ms");  // after the request for B
        QTest::newRow("0.5 s after the second request") << 500;
        QTest::newRow("3.5 s after the second request") << 3500;
    }
    void late_reply()
    {
        QFETCH(int, late_ms);
        const QByteArray a = card_bytes(3000, 1);
        const QByteArray b = card_bytes(2000, 2);
        SdWindow w({{"A.KLR", a}, {"B.KLR", b}});
        QVERIFY(w.connect_and_list(2));
        w.board.sd().set_download_fault(Fault::AnsweredLate, late_ms);
        w.download(0);
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("Download failed: the board did not answer within 5 s. (A.KLR.klr)"),
                                  SdDownload::answer_time_ms + timeout);
        w.download(1);
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File downloaded successfully. (B.KLR.klr)"),
                                  late_ms + timeout);
        QCOMPARE(w.board.sd().downloads_finished(), 2);
        QCOMPARE(entries(w.folder.path()), QStringList{QStringLiteral("B.KLR.klr")});
        QCOMPARE(read_file(w.folder.filePath(QStringLiteral("B.KLR.klr"))), b);
        const QString dropped = QStringLiteral("The board's reply for A.KLR.klr came after that download was given up "
                                               "and was dropped; nothing of it was kept.");
        QVERIFY2(w.window->messages.join(QLatin1Char('\n')).contains(dropped), qPrintable(w.window->messages.join('\n')));
    }

    // The first request never reaches the board. The next one's reply is taken for it and
    // dropped (the board's replies name no file); once that request goes unanswered too, the
    // requests start afresh, saying so, and the two downloads after it are whole, each under its
    // own name, and nothing is saved under another's. The user asks again after the first is
    // given up, or at once.
    void lost_request_data()
    {
        QTest::addColumn<bool>("asked_again_at_once");
        QTest::newRow("asked again after the silence") << false;
        QTest::newRow("asked again at once") << true;
    }
    void lost_request()
    {
        QFETCH(bool, asked_again_at_once);
        const Files card{{"A.KLR", card_bytes(3000, 1)}, {"B.KLR", card_bytes(2000, 2)}, {"C.KLR", card_bytes(2500, 3)}};
        SdWindow w(card);
        QVERIFY(w.connect_and_list(3));
        w.board.sd().set_download_fault(Fault::RequestLost, 1);
        const auto saved = [](const QString& name) {
            return QStringLiteral("File downloaded successfully. (") + name + QLatin1Char(')');
        };
        w.download(0);
        if (!asked_again_at_once) {
            QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("Download failed: the board did not answer within 5 s. (A.KLR.klr)"),
                                      SdDownload::answer_time_ms + timeout);
        }
        w.download(1);
        const QString afresh = QStringLiteral("Download failed: the board did not answer within 5 s. (B.KLR.klr) The "
                                              "reply dropped before was most likely this one's, an earlier request "
                                              "having never reached the board: the next download starts afresh.");
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), afresh, SdDownload::answer_time_ms + timeout);
        QCOMPARE(w.board.sd().downloads_finished(), 1);  // B's, taken for A's
        QVERIFY(entries(w.folder.path()).isEmpty());
        const QString log = w.window->messages.join(QLatin1Char('\n'));
        QVERIFY2(log.contains(QStringLiteral("The board's reply for A.KLR.klr came after that download was given up")) &&
                     log.contains(afresh),
                 qPrintable(log));

        w.download(2);
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), saved(QStringLiteral("C.KLR.klr")), timeout);
        w.download(0);
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), saved(QStringLiteral("A.KLR.klr")), timeout);
        QCOMPARE(entries(w.folder.path()), (QStringList{QStringLiteral("A.KLR.klr"), QStringLiteral("C.KLR.klr")}));
        QCOMPARE(read_file(w.folder.filePath(QStringLiteral("A.KLR.klr"))), card[0].data);
        QCOMPARE(read_file(w.folder.filePath(QStringLiteral("C.KLR.klr"))), card[2].data);
    }

    // The card's chunks stop at a fifth of the file: after a stated silence the download is
    // given up, saying so, its partial file removed; the next file asked for is its own.
    void stalled_download()
    {
        SdWindow w({{"REC_001", card_bytes(100000)}, {"REC_002", card_bytes(1300, 2)}});
        QVERIFY(w.connect_and_list(2));
        w.board.sd().set_download_fault(Fault::StopsMidway, 40);
        w.files()->setCurrentRow(0);
        w.click("pushButton_download_sd");
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("Downloading 20% (REC_001.klr)"), timeout);
        const QStringList partial = entries(w.folder.path());
        QCOMPARE(partial.size(), qsizetype(1));
        QCOMPARE(QFileInfo(w.folder.filePath(partial[0])).size(), qint64(40 * 512));
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(),
                                  QStringLiteral("Download failed: the board stopped sending REC_001.klr (nothing came "
                                                 "for 5 s). Nothing of it was kept."),
                                  SdDownload::chunk_gap_ms + timeout);
        QVERIFY(entries(w.folder.path()).isEmpty());
        QVERIFY(!w.window->sd_download.running());

        w.board.sd().set_download_fault(Fault::None);
        w.files()->setCurrentRow(1);
        w.click("pushButton_download_sd");
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File downloaded successfully. (REC_002.klr)"), timeout);
        QCOMPARE(entries(w.folder.path()), QStringList{QStringLiteral("REC_002.klr")});
        QCOMPARE(read_file(w.folder.filePath(QStringLiteral("REC_002.klr"))), card_bytes(1300, 2));
    }

    // A size reply that answers no request comes while a download runs: the chunks after it
    // cannot be told from the running one's, so nothing of either is saved, and the label says
    // so; the next download is the card's own file.
    void reply_of_no_request_during_a_download()
    {
        const QByteArray own = card_bytes(3000, 1);
        SdWindow w({{"REC_001", own}});
        QVERIFY(w.connect_and_list(1));
        w.board.sd().set_download_fault(Fault::StopsMidway, 2);
        w.files()->setCurrentRow(0);
        w.click("pushButton_download_sd");
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("Downloading 34% (REC_001.klr)"), timeout);

        QByteArray size_reply(1, char(1));
        EmuFrame::append_u32(size_reply, 3000);
        QByteArray chunk;
        EmuFrame::append_u32(chunk, 0);
        w.board.send('s', 0xF8, size_reply);
        w.board.send('s', 0xF7, chunk + card_bytes(3000, 2));
        w.board.send('s', 0xF6, QByteArray(1, char(1)));
        QVERIFY(earlier_messages_taken(*w.window->txb, timeout));
        QCOMPARE(w.sd_info(), QStringLiteral("A download reply of the board that answers no request was dropped; "
                                             "nothing of it was kept. The download of REC_001.klr was abandoned; "
                                             "nothing of it was kept."));
        QVERIFY(entries(w.folder.path()).isEmpty());
        QVERIFY(!w.window->sd_download.running());
        QVERIFY(!w.window->sd_download_silence_timer.isActive());

        w.board.sd().set_download_fault(Fault::None);
        w.click("pushButton_download_sd");
        QTRY_COMPARE_WITH_TIMEOUT(w.sd_info(), QStringLiteral("File downloaded successfully. (REC_001.klr)"), timeout);
        QCOMPARE(read_file(w.folder.filePath(QStringLiteral("REC_001.klr"))), own);
    }

    // No folder chosen: nothing is sent.
    void folder_dialog_cancelled()
    {
        SdWindow w(Files{{"REC_001", "x"}});
        QVERIFY(w.connect_and_list(1));
        w.user.chosen_folder.clear();
        w.files()->setCurrentRow(0);
        const int mark = w.board.host_frame_count();
        w.click("pushButton_download_sd");
        QCOMPARE(w.sd_info(), QStringLiteral("Select a valid directory"));
        QTest::qWait(50);
        QVERIFY(w.sent_since(mark, 's').isEmpty());

        w.files()->setCurrentItem(nullptr);
        w.click("pushButton_download_sd");
        QCOMPARE(w.user.boxes.back().text, QStringLiteral("first select a file please."));
    }
};

QTEST_MAIN(TestSdCardWindow)
#include "tst_sd_card_window.moc"
