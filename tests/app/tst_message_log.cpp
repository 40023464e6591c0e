// The message log behind the top bar's message button, the warnings that reach it, and the
// status and About boxes. Boxes are answered by a scripted stand-in for the user.
#include <QtTest>

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <functional>
#include <thread>

#include "BoardWindow.h"
#include "BoxReading.h"
#include "Dialogs.h"
#include "EmuFrame.h"
#include "Frame.h"
#include "MainWindow.h"
#include "MessageEntries.h"
#include "PortList.h"
#include "QSerialPortAsync.h"
#include "UserLog.h"

namespace {

// Answers each box with the button `answer` picks, and keeps what the box showed.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        QString title;
        QString text;
        QString informative;
        QMessageBox::Icon icon;
        QWidget* parent;
        QMessageBox::StandardButtons standard;
        QStringList buttons;  // "text:role", in the box's order
        QString escape;
    };

    ScriptedDialogs() { Dialogs::install(this); }
    ~ScriptedDialogs() override { Dialogs::install(nullptr); }

    QAbstractButton* run(QMessageBox& box) override
    {
        Shown shown{box.windowTitle(), box.text(), box.informativeText(), box.icon(), box.parentWidget(),
                    box.standardButtons(), {}, {}};
        for (QAbstractButton* button : box.buttons())
            shown.buttons << button->text() + QLatin1Char(':') + QString::number(box.buttonRole(button));
        if (box.escapeButton())
            shown.escape = box.escapeButton()->text();
        boxes << shown;
        return answer ? answer(box) : nullptr;
    }

    std::function<QAbstractButton*(QMessageBox&)> answer;
    QList<Shown> boxes;
};

QAbstractButton* button_named(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

QImage icon_image(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

// The log's entries as "N:text" for a notice, "W:text" for a warning, with "*" and the count
// for an entry that counts more than one message; an entry of another form stays as it is.
QStringList read_entries(const QStringList& messages)
{
    static const QRegularExpression entry(
        QStringLiteral("^\\d\\d-\\d\\d-\\d\\d(?:( to \\d\\d-\\d\\d-\\d\\d)? \\((\\d+) times\\))?:  "
                       "\\|(Notice|Warning)\\| (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList read;
    for (const QString& message : messages) {
        const QRegularExpressionMatch match = entry.match(message);
        const int times = match.captured(2).toInt();
        if (!match.hasMatch() || times == 1) {
            read << message;
            continue;
        }
        read << match.captured(3).left(1) + QLatin1Char(':') + match.captured(4)
                    + (times > 1 ? QStringLiteral("*%1").arg(times) : QString());
    }
    return read;
}

// Each item's messages in order, as (notice, text): "N:" a notice or "W:" a warning, then its
// text; "*n" after it: n times, "#n": n texts numbered from 1.
QList<std::pair<bool, QString>> messages_of(const QStringList& items)
{
    QList<std::pair<bool, QString>> all;
    for (const QString& item : items) {
        const bool notice = item.startsWith(QLatin1String("N:"));
        const QString text = item.mid(2);
        const qsizetype times = text.lastIndexOf(QLatin1Char('*'));
        const qsizetype numbered = text.lastIndexOf(QLatin1Char('#'));
        if (times > 0) {
            for (int i = text.mid(times + 1).toInt(); i > 0; --i)
                all.append({notice, text.left(times)});
        } else if (numbered > 0) {
            for (int i = 1; i <= text.mid(numbered + 1).toInt(); ++i)
                all.append({notice, text.left(numbered) + QLatin1Char(' ') + QString::number(i)});
        } else {
            all.append({notice, text});
        }
    }
    return all;
}

} // namespace

class TestMessageLog : public QObject
{
    Q_OBJECT

private:
    MainWindow* window = nullptr;
    QPushButton* button = nullptr;

    void expect_button(int count, const char* icon)
    {
        QVERIFY(!button->isHidden());
        QCOMPARE(button->text(), QString::number(count));
        QCOMPARE(icon_image(button->icon()), icon_image(QIcon(QLatin1String(icon))));
    }

private slots:
    void init()
    {
        // A port the scan recognises, so that no probing scan adds its own warning to the log.
        qputenv(PortList::extra_ports_variable, "/tmp/trelmo-absent=NRV TXB");
        window = new MainWindow;
        button = window->findChild<QPushButton*>(QStringLiteral("pushButton_message"));
    }

    void cleanup()
    {
        delete window;
        window = nullptr;
        qunsetenv(PortList::extra_ports_variable);
    }

    void entries_icons_and_count()
    {
        QVERIFY(button->isHidden());
        const QTime before = QTime::currentTime();
        window->log_message(true, QStringLiteral("Sensor detected."));
        expect_button(1, ":/files/information.png");
        QVERIFY(!window->has_warning);

        window->log_message(false, QStringLiteral("Not found any TXB. check your connections."));
        expect_button(2, ":/files/warning.png");
        QVERIFY(window->has_warning);
        // A notice after a warning keeps the warning icon.
        window->log_message(true, QStringLiteral("again"));
        expect_button(3, ":/files/warning.png");
        const QTime after = QTime::currentTime();

        QCOMPARE(window->messages.size(), 3);
        const QRegularExpression entry(QStringLiteral("^(\\d\\d-\\d\\d-\\d\\d):  \\|(Notice|Warning)\\| (.*)$"));
        const QStringList kinds{QStringLiteral("Notice"), QStringLiteral("Warning"), QStringLiteral("Notice")};
        const QStringList texts{QStringLiteral("Sensor detected."),
                                QStringLiteral("Not found any TXB. check your connections."), QStringLiteral("again")};
        for (int i = 0; i < 3; ++i) {
            const QRegularExpressionMatch match = entry.match(window->messages[i]);
            QVERIFY2(match.hasMatch(), qPrintable(window->messages[i]));
            QCOMPARE(match.captured(2), kinds[i]);
            QCOMPARE(match.captured(3), texts[i]);
            const QTime stamp = QTime::fromString(match.captured(1), QStringLiteral("hh-mm-ss"));
            QVERIFY(stamp.isValid());
            // Local time of the call (a run across midnight wraps).
            if (before <= after)
                QVERIFY(stamp >= QTime(before.hour(), before.minute(), before.second()) && stamp <= after);
        }
    }

    void the_log_box_holds_or_clears()
    {
        ScriptedDialogs dialogs;
        window->log_message(true, QStringLiteral("one"));
        window->log_message(false, QStringLiteral("two"));
        const QStringList entries = window->messages;

        // "hold messages." and Escape (the box's escape button) leave everything as it was.
        for (const auto& pick : std::initializer_list<std::function<QAbstractButton*(QMessageBox&)>>{
                 [](QMessageBox& box) { return button_named(box, QStringLiteral("hold messages.")); },
                 [](QMessageBox& box) { return box.escapeButton(); }}) {
            dialogs.answer = pick;
            button->click();
            QCOMPARE(window->messages, entries);
            expect_button(2, ":/files/warning.png");
        }
        QCOMPARE(dialogs.boxes.size(), 2);
        const ScriptedDialogs::Shown& shown = dialogs.boxes.first();
        QCOMPARE(shown.parent, nullptr);
        QCOMPARE(shown.text, QStringLiteral("Messages:"));
        QCOMPARE(shown.informative, entries[0] + QLatin1Char('\n') + entries[1] + QLatin1Char('\n'));
        QCOMPARE(shown.buttons, (QStringList{QStringLiteral("Ok, clear messages.:%1").arg(QMessageBox::AcceptRole),
                                             QStringLiteral("hold messages.:%1").arg(QMessageBox::RejectRole)}));
        QCOMPARE(shown.escape, QStringLiteral("hold messages."));

        dialogs.answer = [](QMessageBox& box) { return button_named(box, QStringLiteral("Ok, clear messages.")); };
        button->click();
        QVERIFY(window->messages.isEmpty());
        QVERIFY(!window->has_warning);
        QVERIFY(button->isHidden());

        // A fresh log starts over with the information icon.
        window->log_message(true, QStringLiteral("three"));
        expect_button(1, ":/files/information.png");
    }

    void status_box_counts_frames()
    {
        ScriptedDialogs dialogs;
        auto* status = window->findChild<QPushButton*>(QStringLiteral("pushButton_status"));
        status->setEnabled(true);
        status->click();

        QByteArray good;
        QVERIFY(Frame::build('M', 'b', QByteArray(), good));
        QByteArray bad = good;
        bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x5A);
        QByteArray bytes = good + bad + good;
        window->txb->parser.parse(bytes);
        status->click();

        QCOMPARE(dialogs.boxes.size(), 2);
        for (const ScriptedDialogs::Shown& shown : dialogs.boxes) {
            QCOMPARE(shown.title, QStringLiteral("Status"));
            QCOMPARE(shown.icon, QMessageBox::Information);
            QCOMPARE(shown.parent, window);
            QCOMPARE(shown.standard, QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(shown.buttons.size(), 1);
        }
        QCOMPARE(dialogs.boxes[0].text, QStringLiteral("Total valid packet: 0\nTotal lost: 0"));
        QCOMPARE(dialogs.boxes[1].text, QStringLiteral("Total valid packet: 2\nTotal lost: 1"));
    }

    void about_box()
    {
        ScriptedDialogs dialogs;
        // The chart tools, the About button among them, are enabled once a board is connected.
        window->findChild<QWidget*>(QStringLiteral("groupBox_charts_shared_tools"))->setEnabled(true);
        window->findChild<QPushButton*>(QStringLiteral("pushButton_info"))->click();
        QCOMPARE(dialogs.boxes.size(), 1);
        const ScriptedDialogs::Shown& shown = dialogs.boxes.first();
        QCOMPARE(shown.title, QStringLiteral("About"));
        QCOMPARE(shown.icon, QMessageBox::Information);
        QCOMPARE(shown.parent, window);
        QCOMPARE(shown.standard, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(shown.buttons.size(), 1);
        const QString expected = QStringLiteral(
            "Trelmo v3.32\n\nSupporting:\nIMU families:\n  TVI73x:\tTVI731, TVI736\n  TVI81x:\tTVI812, TVI817\n"
            "  TVI460\n\n\nDigital Sensor families:\n Accelometers:\n  TVA64xD:\tTVA642, TVA647, TVA649\n"
            "  TVA73xD:\tTVA732, TVA735, TVA738\n  TVA69x:\tTVA692, TVA694\n  TVA76x:\tTVA764, TVA767\n"
            "  TVA78x:\tTVA782, TVA784, TVA786, TV5518\n  TVA3xx:\tTVA310, TVA314, TVA317, TVA329\n"
            "  TVA6xxD:\tTVA682, TVA685, TVA688\n  TVA80x:\tTVA803, TVA806 (both SPI and I2C versions)\n"
            "  TVA720\n  TVA749\n  TVA655\n  TVA770\n\n Angular Accelometer:\n  TVR410\n\n Gyroscope:\n"
            "  TVGxxx:\tTVG120, TVG126, TVG138\n  TVGx5x:\tTVG157, TVG252,TVG258\n\n\nAnalog Sensor families:\n"
            " Accelometers:\n  TVA21x:\tTVA213, TVA215, TVA217, TVA218, TVA219\n  TVA73xA:\tTVA741, TVA743, TVA746\n"
            "  TVA6xxA:\tTVA671, TVA673, TVA676, TVA679\n  TVI208\n  TVA652\n  TVA746\n\n"
            " Gyroscope  TVG37x:\tTVG371, TVG379\n  TVG374\n  TVG376");
        QCOMPARE(shown.text, expected);
    }

    // Bursts of warnings, each written from a worker thread as the link's threads do: a text
    // is one entry that counts its repeats. The first text once more a second later is counted
    // into its entry when that entry is the newest, and starts an entry of its own otherwise.
    void warning_bursts_data()
    {
        QTest::addColumn<QStringList>("burst");
        QTest::addColumn<QStringList>("entries");  // as read_entries gives them
        QTest::addColumn<QString>("later");         // the newest entry once the first text came again
        QTest::newRow("one warning") << QStringList{"a"} << QStringList{"W:a"} << "W:a*2";
        QTest::newRow("ten of one text") << QStringList(10, "malformed register message")
                                         << QStringList{"W:malformed register message*10"}
                                         << "W:malformed register message*11";
        QTest::newRow("two texts interleaved") << QStringList{"x", "y", "x", "y", "x"}
                                               << QStringList{"W:x*3", "W:y*2"} << "W:x";
        QTest::newRow("a text and another once") << QStringList{"x", "x", "z"} << QStringList{"W:x*2", "W:z"}
                                                  << "W:x";
    }

    void warning_bursts()
    {
        QFETCH(QStringList, burst);
        QFETCH(QStringList, entries);
        QFETCH(QString, later);
        const auto write = [](const QStringList& texts) {
            for (const QString& text : texts)
                QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
            std::thread worker([&texts] {
                for (const QString& text : texts)
                    qCWarning(UserLog::category, "%s", qPrintable(text));
            });
            worker.join();
        };
        write(burst);
        QTRY_COMPARE_WITH_TIMEOUT(read_entries(window->messages), entries, 10000);
        expect_button(int(entries.size()), ":/files/warning.png");

        // More than a second after the burst's last message reached the log (it had when the
        // entries above were complete).
        QElapsedTimer since;
        since.start();
        QTRY_VERIFY_WITH_TIMEOUT(since.hasExpired(1000), 10000);
        write({burst.first()});
        const qsizetype count = later.contains(QLatin1Char('*')) ? entries.size() : entries.size() + 1;
        QTRY_COMPARE_WITH_TIMEOUT(window->messages.size(), count, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(read_entries(window->messages).last(), later, 10000);
    }

    // Messages logged one after another, as the window's features log them: a repeat is
    // counted into its entry, notices and warnings alike, and the log keeps its newest 1000
    // entries, saying in its box how many earlier ones it dropped. The button counts the
    // entries the box lists.
    void repeats_and_the_bound_data()
    {
        // Each logged item: "N:" a notice or "W:" a warning, then its text; "*n" logs it n
        // times, "#n" logs n texts numbered 1 to n.
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QStringList>("first");  // the first entries, as "N:text*count" (no count: once)
        QTest::addColumn<QStringList>("last");   // the last entries
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("dropped");  // the box's line on them; empty: "Messages:" alone
        const QString keeps = QStringLiteral(": the log keeps the newest 1000.");
        QTest::newRow("a notice five times") << QStringList{"N:a*5"} << QStringList{"N:a*5"} << QStringList{} << 1
                                             << QString();
        QTest::newRow("a warning five times") << QStringList{"W:a*5"} << QStringList{"W:a*5"} << QStringList{} << 1
                                              << QString();
        QTest::newRow("one text as a notice and as a warning")
            << QStringList{"N:a", "W:a", "N:a", "W:a"} << QStringList{"N:a*2", "W:a*2"} << QStringList{} << 2
            << QString();
        QTest::newRow("texts interleaved") << QStringList{"N:x", "N:y", "N:x", "N:z", "N:y"}
                                           << QStringList{"N:x*2", "N:y*2", "N:z"} << QStringList{} << 3 << QString();
        QTest::newRow("20,000 of one notice") << QStringList{"N:calibration file*20000"}
                                              << QStringList{"N:calibration file*20000"} << QStringList{} << 1
                                              << QString();
        QTest::newRow("1,000 texts, the last twice: none dropped")
            << QStringList{"N:notice#1000", "N:notice 1000"} << QStringList{"N:notice 1", "N:notice 2"}
            << QStringList{"N:notice 999", "N:notice 1000*2"} << 1000 << QString();
        QTest::newRow("a warning and 1,000 notices: the warning dropped")
            << QStringList{"W:first", "N:notice#1000"} << QStringList{"N:notice 1"} << QStringList{"N:notice 1000"}
            << 1000 << "1 earlier entry was dropped, a warning among them" + keeps;
        QTest::newRow("three warnings and 1,000 notices")
            << QStringList{"W:w#3", "N:notice#1000"} << QStringList{"N:notice 1"} << QStringList{"N:notice 1000"}
            << 1000 << "3 earlier entries were dropped, 3 warnings among them" + keeps;
        QTest::newRow("the text of a dropped entry again: a new entry")
            << QStringList{"W:old", "N:notice#1000", "W:old"} << QStringList{"N:notice 2"}
            << QStringList{"N:notice 1000", "W:old"} << 1000
            << "2 earlier entries were dropped, a warning among them" + keeps;
        QTest::newRow("20,000 different notices")
            << QStringList{"N:notice#20000"} << QStringList{"N:notice 19001"} << QStringList{"N:notice 20000"} << 1000
            << "19000 earlier entries were dropped" + keeps;
    }

    void repeats_and_the_bound()
    {
        QFETCH(QStringList, logged);
        QFETCH(QStringList, first);
        QFETCH(QStringList, last);
        QFETCH(int, kept);
        QFETCH(QString, dropped);
        bool warned = false;
        for (const QString& item : std::as_const(logged)) {
            const bool notice = item.startsWith(QLatin1String("N:"));
            warned = warned || !notice;
            const QString text = item.mid(2);
            const qsizetype times = text.lastIndexOf(QLatin1Char('*'));
            const qsizetype numbered = text.lastIndexOf(QLatin1Char('#'));
            if (times > 0) {
                for (int i = text.mid(times + 1).toInt(); i > 0; --i)
                    window->log_message(notice, text.left(times));
            } else if (numbered > 0) {
                const int n = text.mid(numbered + 1).toInt();
                for (int i = 1; i <= n; ++i)
                    window->log_message(notice, text.left(numbered) + QLatin1Char(' ') + QString::number(i));
            } else {
                window->log_message(notice, text);
            }
        }
        const QStringList entries = read_entries(window->messages);
        QCOMPARE(entries.size(), qsizetype(kept));
        QCOMPARE(entries.mid(0, first.size()), first);
        QCOMPARE(entries.mid(entries.size() - last.size()), last);
        expect_button(kept, warned ? ":/files/warning.png" : ":/files/information.png");

        ScriptedDialogs dialogs;
        dialogs.answer = [](QMessageBox& box) { return button_named(box, QStringLiteral("hold messages.")); };
        button->click();
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes[0].text,
                 dropped.isEmpty() ? QStringLiteral("Messages:") : QStringLiteral("Messages:\n") + dropped);
        QCOMPARE(dialogs.boxes[0].informative, window->messages.join(QLatin1Char('\n')) + QLatin1Char('\n'));

        // Cleared, the log starts afresh: nothing dropped, the count from 1.
        dialogs.answer = [](QMessageBox& box) { return button_named(box, QStringLiteral("Ok, clear messages.")); };
        button->click();
        QVERIFY(button->isHidden());
        window->log_message(true, QStringLiteral("after"));
        expect_button(1, ":/files/information.png");
        dialogs.answer = [](QMessageBox& box) { return button_named(box, QStringLiteral("hold messages.")); };
        button->click();
        QCOMPARE(dialogs.boxes.last().text, QStringLiteral("Messages:"));
    }

    // A log the board fills: an unasked calibration file 20,000 times (2.6 s of its traffic),
    // alone or after 20,000 other notices. The files make one entry that counts them; the box
    // opens within the screen, its entries in a view that scrolls, and says what was dropped.
    void a_log_the_board_fills_data()
    {
        QTest::addColumn<int>("others");  // notices logged before the board's files
        QTest::newRow("20,000 unasked calibration files") << 0;
        QTest::newRow("20,000 notices, then 20,000 unasked calibration files") << 20000;
    }

    void a_log_the_board_fills()
    {
        QFETCH(int, others);
        window_test::Boards boards;
        EmuBoard& board = boards.add();
        delete window;
        qputenv(PortList::extra_ports_variable,
                window_test::ExtraPorts::entry(board.port_path(), window_test::board_description).toLocal8Bit());
        window = new MainWindow;
        button = window->findChild<QPushButton*>(QStringLiteral("pushButton_message"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("pushButton_connect")), Qt::LeftButton);
        QVERIFY(window->serial->isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(window->txb->sensor_state, Sensor_Detect_Status::Detected, 20000);
        QVERIFY(window_test::earlier_messages_taken(*window->txb, 10000));
        const QStringList opening = window->messages;
        for (int i = 1; i <= others; ++i)
            window->log_message(true, QStringLiteral("notice %1").arg(i));

        const QByteArray file("calibration");
        QByteArray frames;
        for (int i = 0; i < 20000; ++i)
            frames += EmuFrame::encode(0x97, 0x00, file);
        board.send_raw(frames);
        const QString board_entry = QStringLiteral("N:The board sent a calibration file (11 bytes) that no download "
                                                   "asked for; it was not saved.*20000");
        const auto newest = [this] { return read_entries(window->messages.mid(window->messages.size() - 1)).value(0); };
        QTRY_VERIFY2_WITH_TIMEOUT(newest() == board_entry, qPrintable(newest()), 120000);
        const qsizetype made = opening.size() + others + 1;
        const qsizetype kept = std::min<qsizetype>(made, 1000);
        QCOMPARE(window->messages.size(), kept);
        QCOMPARE(button->text(), QString::number(kept));

        // Every entry of the opening dropped, when any was.
        QString expected = QStringLiteral("Messages:");
        if (made > kept) {
            const qsizetype warnings = opening.filter(QStringLiteral(" |Warning| ")).size();
            expected += QStringLiteral("\n%1 earlier entries were dropped").arg(made - kept);
            if (warnings == 1)
                expected += QStringLiteral(", a warning among them");
            else if (warnings > 1)
                expected += QStringLiteral(", %1 warnings among them").arg(warnings);
            expected += QStringLiteral(": the log keeps the newest 1000.");
        }
        ScriptedDialogs dialogs;
        window_test::ShownBox shown;
        QStringList listed;  // the entries when the box opened: showing it may log a warning of Qt's
        dialogs.answer = [&](QMessageBox& box) {
            listed = window->messages;
            shown = window_test::read_shown_box(box);
            return button_named(box, QStringLiteral("hold messages."));
        };
        button->click();
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(shown.text, expected);
        QCOMPARE(shown.text_shown, expected);
        QCOMPARE(shown.informative_shown, listed.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        // A thousand entries are more than a screen; the opening and the board's entry are not.
        QCOMPARE(shown.informative_scrolls, others > 0);
        QVERIFY2(shown.out_of_reach.isEmpty(), qPrintable(shown.out_of_reach.join(QLatin1Char('\n'))));
        QVERIFY2(shown.screen.contains(shown.frame), qPrintable(QStringLiteral("box %1x%2 at %3,%4")
                                                                    .arg(shown.frame.width())
                                                                    .arg(shown.frame.height())
                                                                    .arg(shown.frame.x())
                                                                    .arg(shown.frame.y())));
        delete window;
        window = nullptr;
    }

    // What reaches the log: the program's warnings for the user, from any thread; Qt's own
    // warnings (its platform's, its file system's) are no word to the user and go on to the
    // standard error only, as every message does.
    void what_reaches_the_log_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("written");  // what goes on to the standard error (a pattern)
        QTest::addColumn<QString>("logged");   // the log's entry; empty: none
        QTest::newRow("the program's warning, GUI thread")
            << 0 << "^from the GUI thread$" << "W:from the GUI thread";
        QTest::newRow("the program's warning, worker thread")
            << 1 << "^from a worker thread$" << "W:from a worker thread";
        QTest::newRow("the board object: a sensor report it cannot read")
            << 2 << "^Sensor report without a status ignored\\.$" << "W:Sensor report without a status ignored.";
        QTest::newRow("Qt: XDG_RUNTIME_DIR not set")
            << 3 << "^QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '.*'$" << "";
        QTest::newRow("Qt: unable to detect a launcher")
            << 4 << "^Unable to detect a launcher for 'file:///tmp/Record'$" << "";
        QTest::newRow("Qt: a platform plug-in's warning, worker thread")
            << 5 << "^could not connect to display $" << "";
        QTest::newRow("a debug message") << 6 << "" << "";
    }

    void what_reaches_the_log()
    {
        QFETCH(int, source);
        QFETCH(QString, written);
        QFETCH(QString, logged);
        if (!written.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(written));
        switch (source) {
        case 0:
            qCWarning(UserLog::category, "from the GUI thread");
            break;
        case 1: {
            std::thread worker([] { qCWarning(UserLog::category, "from a worker thread"); });
            worker.join();
            break;
        }
        case 2: {
            QParser::Message_t report;
            report.cmd = 'S';
            report.sub = 0xDE;
            window->txb->on_payload(report);
            break;
        }
        case 3: {
            // As Qt says it when the program asks for the runtime folder without one set.
            const QByteArray kept = qgetenv("XDG_RUNTIME_DIR");
            qunsetenv("XDG_RUNTIME_DIR");
            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
            if (!kept.isNull())
                qputenv("XDG_RUNTIME_DIR", kept);
            break;
        }
        case 4:
            // As Qt's desktop services write it.
            qWarning("Unable to detect a launcher for '%s'", "file:///tmp/Record");
            break;
        case 5: {
            std::thread worker([] {
                const QLoggingCategory platform("qt.qpa.xcb");
                qCWarning(platform, "could not connect to display ");
            });
            worker.join();
            break;
        }
        default:
            qDebug("not a warning");
            break;
        }
        // The program's warnings reach the log in the order they were written: once a last one
        // is in, so is anything before it.
        QTest::ignoreMessage(QtWarningMsg, "the last");
        qCWarning(UserLog::category, "the last");
        QTRY_VERIFY(!window->messages.isEmpty() && window->messages.last().endsWith(QLatin1String("the last")));
        QStringList expected;
        if (!logged.isEmpty())
            expected << logged;
        expected << QStringLiteral("W:the last");
        QCOMPARE(read_entries(window->messages), expected);
    }

    void a_warning_after_the_window()
    {
        // With the window gone, a warning is only written out.
        delete window;
        window = nullptr;
        QTest::ignoreMessage(QtWarningMsg, "after the window");
        qCWarning(UserLog::category, "after the window");
        QTest::qWait(10);
    }

    // The log's box opens at its newest entry. Clearing removes what it showed: entries that
    // arrive while it is open stay (the board object's warnings come from its threads, the
    // window's notices from its own), and so do messages counted into a shown entry since,
    // counted from the first of them.
    // The log's box lists the newest entries up to its bound, each cut at its own, and one line
    // stands for the earlier ones; just beside the bound, and a copy holds every entry.
    void the_box_lists_the_newest_within_its_bound_data()
    {
        QTest::addColumn<QList<int>>("lengths");  // of the entries, oldest first, as the log writes them
        QTest::addColumn<int>("unlisted");        // earlier entries a line stands for
        // With its line end an entry of 1,999 characters takes 2,000 of the bound.
        const auto entries = [](int count, int length) { return QList<int>(count, length); };
        QTest::newRow("50 entries, the bound whole") << entries(50, 1999) << 0;
        QTest::newRow("one character more: the first one not listed")
            << QList<int>{2000} + entries(49, 1999) << 1;
        QTest::newRow("one character less than the bound") << QList<int>{1998} + entries(49, 1999) << 0;
        QTest::newRow("entries longer than an entry shows count as cut")
            << QList<int>{5000, 5000} + entries(49, 1999) << 2;
        QTest::newRow("a newest entry longer than the bound counts as cut") << QList<int>{30, 30, 200000} << 0;
    }

    void the_box_lists_the_newest_within_its_bound()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(int, unlisted);
        QStringList list;
        MessageEntries entries(list);
        // The rendered entry's length: its time, kind and number take the rest.
        const auto number = [](qsizetype i) { return QStringLiteral("%1 ").arg(i, 5, 10, QLatin1Char('0')); };
        entries.add(false, number(0));
        const qsizetype prefix = list.last().size();
        entries.clear();
        for (qsizetype i = 0; i < lengths.size(); ++i)
            entries.add(false, number(i) + QString(lengths[i] - prefix, QLatin1Char('x')));
        QCOMPARE(list.size(), lengths.size());
        for (qsizetype i = 0; i < lengths.size(); ++i)
            QCOMPARE(list[i].size(), lengths[i]);
        const ShownText shown = entries.shown();
        QCOMPARE(shown.original(), list.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QString earlier;
        for (qsizetype i = 0; i < unlisted; ++i)
            earlier += list[i] + QLatin1Char('\n');
        const QString note = unlisted == 0 ? QString()
                             : unlisted == 1
                                 ? QStringLiteral("[1 earlier entry, %1 characters, is not listed here; a copy of the log "
                                                  "holds them all]\n").arg(earlier.size())
                                 : QStringLiteral("[%1 earlier entries, %2 characters, are not listed here; a copy of the "
                                                  "log holds them all]\n").arg(unlisted).arg(earlier.size());
        QVERIFY2(shown.text().startsWith(note + list[unlisted].left(20)), qPrintable(shown.text().left(200)));
        QCOMPARE(shown.original(0, shown.text().size()), shown.original());
    }

    void clearing_keeps_what_came_while_open_data()
    {
        // Each item as in repeats_and_the_bound: "N:" a notice or "W:" a warning, "*n" n times,
        // "#n" n numbered texts; while open, warnings come from a worker thread.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("arriving");
        QTest::addColumn<QString>("newest");  // the newest entry once they arrived
        QTest::addColumn<bool>("clear");  // "Ok, clear messages.", else "hold messages."
        QTest::addColumn<QStringList>("after");  // every entry, as read_entries gives them (first/last 2 of more)
        QTest::addColumn<QString>("dropped");    // the next box's line on dropped entries
        QTest::newRow("50 warnings arrive")
            << QStringList{"N:a", "W:b", "N:c"} << QStringList{"W:warning#50"} << "W:warning 50" << true
            << QStringList{"W:warning 1", "W:warning 2", "W:warning 49", "W:warning 50"} << QString();
        QTest::newRow("a shown warning repeats")
            << QStringList{"N:y", "W:x*3"} << QStringList{"W:x*5"} << "W:x*8" << true << QStringList{"W:x*5"}
            << QString();
        QTest::newRow("a notice arrives after warnings")
            << QStringList{"W:w", "W:v"} << QStringList{"N:n"} << "N:n" << true << QStringList{"N:n"} << QString();
        QTest::newRow("nothing arrives, 101 shown")
            << QStringList{"W:w", "N:notice#100"} << QStringList{} << "N:notice 100" << true << QStringList{}
            << QString();
        QTest::newRow("held while warnings arrive, 102 shown")
            << QStringList{"N:a", "W:b", "N:notice#100"} << QStringList{"W:warning#3"} << "W:warning 3" << false
            << QStringList{"N:a", "W:b", "W:warning 2", "W:warning 3"} << QString();
        QTest::newRow("1,000 shown, 50 warnings arrive: shown ones dropped")
            << QStringList{"N:notice#1000"} << QStringList{"W:warning#50"} << "W:warning 50" << true
            << QStringList{"W:warning 1", "W:warning 2", "W:warning 49", "W:warning 50"} << QString();
        QTest::newRow("1,001 notices arrive: one of them dropped")
            << QStringList{"W:a"} << QStringList{"N:notice#1001"} << "N:notice 1001" << true
            << QStringList{"N:notice 2", "N:notice 3", "N:notice 1000", "N:notice 1001"}
            << "1 earlier entry was dropped: the log keeps the newest 1000.";
    }

    void clearing_keeps_what_came_while_open()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, arriving);
        QFETCH(QString, newest);
        QFETCH(bool, clear);
        QFETCH(QStringList, after);
        QFETCH(QString, dropped);
        for (const auto& [notice, text] : messages_of(before))
            window->log_message(notice, text);

        ScriptedDialogs dialogs;
        window_test::ShownBox shown;
        QStringList listed;
        bool arrived = true;
        dialogs.answer = [&](QMessageBox& box) {
            shown = window_test::read_shown_box(box);
            listed = window->messages;
            const QList<std::pair<bool, QString>> coming = messages_of(arriving);
            QList<QString> warnings;
            for (const auto& [notice, text] : coming) {
                if (notice)
                    window->log_message(true, text);
                else
                    warnings << text;
            }
            for (const QString& text : warnings)
                QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
            std::thread worker([&warnings] {
                for (const QString& text : warnings)
                    qCWarning(UserLog::category, "%s", qPrintable(text));
            });
            worker.join();
            // Every warning is in once the last one is: they come in order.
            arrived = QTest::qWaitFor([&] { return read_entries(window->messages).value(window->messages.size() - 1) == newest; });
            return button_named(box, clear ? QStringLiteral("Ok, clear messages.") : QStringLiteral("hold messages."));
        };
        button->click();
        QVERIFY(arrived);
        QCOMPARE(dialogs.boxes.size(), 1);
        // The box opened at its newest entry.
        QCOMPARE(shown.informative_shown, listed.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QVERIFY(shown.informative_at_end);

        QStringList entries = read_entries(window->messages);
        if (entries.size() > 4)
            entries = entries.mid(0, 2) + entries.mid(entries.size() - 2);
        QCOMPARE(entries, after);
        if (after.isEmpty()) {
            QVERIFY(button->isHidden());
            QVERIFY(!window->has_warning);
            return;
        }
        const bool warned = std::any_of(window->messages.cbegin(), window->messages.cend(),
                                        [](const QString& m) { return m.contains(QLatin1String(" |Warning| ")); });
        expect_button(int(window->messages.size()), warned ? ":/files/warning.png" : ":/files/information.png");
        QCOMPARE(window->has_warning, warned);
        dialogs.answer = [](QMessageBox& box) { return button_named(box, QStringLiteral("hold messages.")); };
        button->click();
        QCOMPARE(dialogs.boxes.last().text,
                 dropped.isEmpty() ? QStringLiteral("Messages:") : QStringLiteral("Messages:\n") + dropped);
    }

    void clearing_keeps_what_the_box_only_counted_data()
    {
        // The earlier entries, as in clearing_keeps_what_came_while_open; after them come as many
        // entries as the box lists within its bound (50 of 1,999 characters), warnings or notices.
        QTest::addColumn<QStringList>("earlier");
        QTest::addColumn<bool>("listed_warnings");
        QTest::newRow("a warning only counted")
            << QStringList{"W:Sensor report ignored: the family \"TVX\" is not supported."} << false;
        QTest::newRow("three only counted, one of them repeated")
            << QStringList{"N:a", "W:b*3", "N:c"} << false;
        QTest::newRow("a notice only counted, the warnings listed") << QStringList{"N:n"} << true;
    }

    // The box lists the newest entries within its bound and one line counts the earlier ones.
    // "Ok, clear messages." removes what it listed: the entries it only counted stay, with the
    // button's count and icon theirs, and the next opening lists them.
    void clearing_keeps_what_the_box_only_counted()
    {
        QFETCH(QStringList, earlier);
        QFETCH(bool, listed_warnings);
        for (const auto& [notice, text] : messages_of(earlier))
            window->log_message(notice, text);
        const QStringList kept = window->messages;
        // Entries of 1,999 characters with their time and kind, 2,000 with the line end.
        QStringList probe;
        MessageEntries measure(probe);
        measure.add(!listed_warnings, QString());
        const qsizetype text_length = 1999 - probe.first().size();
        for (int i = 0; i < 50; ++i) {
            const QString number = QStringLiteral("%1 ").arg(i, 5, 10, QLatin1Char('0'));
            window->log_message(!listed_warnings, number + QString(text_length - number.size(), QLatin1Char('x')));
        }
        QCOMPARE(window->messages.size(), kept.size() + 50);
        QCOMPARE(window->messages.last().size(), 1999);

        ScriptedDialogs dialogs;
        window_test::ShownBox shown;
        dialogs.answer = [&](QMessageBox& box) {
            shown = window_test::read_shown_box(box);
            return button_named(box, QStringLiteral("Ok, clear messages."));
        };
        button->click();
        QVERIFY2(shown.informative_shown.startsWith(
                     QStringLiteral("[%1 earlier ").arg(kept.size())),
                 qPrintable(shown.informative_shown.left(200)));

        QCOMPARE(window->messages, kept);
        const bool warned = std::any_of(kept.cbegin(), kept.cend(),
                                        [](const QString& m) { return m.contains(QLatin1String(" |Warning| ")); });
        expect_button(int(kept.size()), warned ? ":/files/warning.png" : ":/files/information.png");
        QCOMPARE(window->has_warning, warned);

        dialogs.answer = [&](QMessageBox& box) {
            shown = window_test::read_shown_box(box);
            return button_named(box, QStringLiteral("hold messages."));
        };
        button->click();
        QCOMPARE(shown.informative_shown, kept.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
};

QTEST_MAIN(TestMessageLog)
#include "tst_message_log.moc"
