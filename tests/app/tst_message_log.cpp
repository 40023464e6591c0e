// The message log behind the top bar's message button, the warnings that reach it, and the
// status and About boxes. Boxes are answered by a scripted stand-in for the user.
#include <QtTest>

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <functional>
#include <thread>

#include "Dialogs.h"
#include "Frame.h"
#include "MainWindow.h"
#include "PortList.h"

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

    // Bursts of warnings: each text once per second, with the count of the burst once that
    // second is over. Each burst is written from a worker thread, as the link's threads do.
    void warning_bursts_data()
    {
        QTest::addColumn<QStringList>("burst");
        QTest::addColumn<QStringList>("entries");  // once the burst's second is over
        QTest::newRow("one warning") << QStringList{"a"} << QStringList{"a"};
        QTest::newRow("ten of one text") << QStringList(10, "malformed register message")
                                         << QStringList{"malformed register message (10 times within a second)"};
        QTest::newRow("two texts interleaved")
            << QStringList{"x", "y", "x", "y", "x"}
            << QStringList{"x (3 times within a second)", "y (2 times within a second)"};
        QTest::newRow("a text and another once") << QStringList{"x", "x", "z"}
                                                  << QStringList{"x (2 times within a second)", "z"};
    }

    void warning_bursts()
    {
        QFETCH(QStringList, burst);
        QFETCH(QStringList, entries);
        for (const QString& text : burst)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
        std::thread worker([&burst] {
            for (const QString& text : burst)
                qWarning("%s", qPrintable(text));
        });
        worker.join();

        const auto texts = [this] {
            QStringList shown;
            for (const QString& entry : window->messages)
                shown << entry.section(QStringLiteral(" |Warning| "), 1);
            return shown;
        };
        // The first of each text at once; the counts when the second is over.
        QTRY_COMPARE_WITH_TIMEOUT(window->messages.size(), entries.size(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(texts(), entries, 10000);
        expect_button(int(entries.size()), ":/files/warning.png");

        // After the second (seen when its count was written), the same text starts a new entry.
        if (burst.count(burst.first()) < 2)
            return;
        QTest::ignoreMessage(QtWarningMsg, qPrintable(burst.first()));
        qWarning("%s", qPrintable(burst.first()));
        QTRY_COMPARE_WITH_TIMEOUT(window->messages.size(), entries.size() + 1, 10000);
        QCOMPARE(texts().last(), burst.first());
    }

    void warnings_reach_the_log()
    {
        qWarning("from the GUI thread");
        std::thread worker([] { qWarning("from a worker thread"); });
        worker.join();
        qDebug("not a warning");
        // The board object's report of a sensor report it could not read.
        QParser::Message_t report;
        report.cmd = 'S';
        report.sub = 0xDE;
        window->txb->on_payload(report);

        QTRY_COMPARE(window->messages.size(), 3);
        QVERIFY(window->messages[0].endsWith(QLatin1String(" |Warning| from the GUI thread")));
        QVERIFY(window->messages[1].endsWith(QLatin1String(" |Warning| from a worker thread")));
        QVERIFY2(window->messages[2].contains(QLatin1String(" |Warning| Sensor report")), qPrintable(window->messages[2]));
        expect_button(3, ":/files/warning.png");

        // With the window gone, a warning is only written out.
        delete window;
        window = nullptr;
        qWarning("after the window");
        QTest::qWait(10);
    }
};

QTEST_MAIN(TestMessageLog)
#include "tst_message_log.moc"
