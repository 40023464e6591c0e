// Boxes that name something from outside the program: a file name the board's card lists, a
// folder or file the user chose. The box shows the name as written, markup and all, and whole:
// broken inside a long name where a line has no room, the box within the screen.
#include <QtTest>

#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "../config/ToolsWindow.h"
#include "../link/FirmwareImage.h"
#include "BoxReading.h"
#include "DialogSteps.h"
#include "EmuBootService.h"
#include "EmuSdService.h"
#include "EmuSystemService.h"
#include "MessageLabel.h"
#include "ShownText.h"
#include "ShownTextView.h"
#include "WindowTabs.h"

using namespace window_test;

namespace {

constexpr int timeout = 20000;

// A folder path of exactly `length` characters inside `base` (at least two shorter), made on
// the disk: folders of at most 200 characters each.
QString folder_of_length(const QString& base, int length)
{
    const int remaining = length - int(base.size());
    const int parts = (remaining + 200) / 201;
    int letters = remaining - parts;
    QString path = base;
    for (int i = 0; i < parts; ++i) {
        const int part = letters / (parts - i);
        path += QLatin1Char('/') + QString(part, QLatin1Char('d'));
        letters -= part;
    }
    return QDir().mkpath(path) ? path : QString();
}

// The card file `card_name` asked for into `folder` through the SD card tab; the boxes shown.
QList<ShownBox> download_from_card(const QString& card_name, const QString& folder)
{
    QList<ShownBox> shown;
    tools_test::ToolsWindow w;
    w.board.sd().set_files({{card_name.toUtf8(), QByteArray("data")}});
    w.user.chosen_folder = folder;
    w.user.during_box = [&] {
        if (QMessageBox* box = running_box(w.window.get()))
            shown << read_shown_box(*box);
    };
    if (!w.connect(1))
        return shown;
    w.click("pushButton_refresh_sd");
    if (!QTest::qWaitFor([&] { return w.files()->count() == 1; }, timeout))
        return shown;
    w.files()->setCurrentRow(0);
    w.click("pushButton_download_sd");
    return shown;
}

// `path` chosen in the file dialog of the load button `button` on the charts' page `page`,
// the window without a board.
QList<ShownBox> load_file(ChartsTab page, const char* button, const QString& path)
{
    QList<ShownBox> shown;
    UserStandIn user;
    user.chosen_file = path;
    MainWindow window;
    user.during_box = [&] {
        if (QMessageBox* box = running_box(&window))
            shown << read_shown_box(*box);
    };
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return shown;
    child<QTabWidget>(&window, "tabWidget_charts")->setCurrentIndex(page);
    QTest::mouseClick(child<QPushButton>(&window, button), Qt::LeftButton);
    return shown;
}

// `path` given to the update page of a board in its boot loader, and the update asked for.
QList<ShownBox> update_firmware(const QString& path, const QString& key_file)
{
    QList<ShownBox> shown;
    const QByteArray kept_key = qgetenv(FirmwareKey::path_variable);
    qputenv(FirmwareKey::path_variable, key_file.toLocal8Bit());
    {
        UserStandIn user;
        Boards boards;
        EmuBoard& board = boards.add();
        board.system().set_mode(1);
        ExtraPorts extra({ExtraPorts::entry(board.port_path(), board_description)});
        MainWindow window;
        user.during_box = [&] {
            if (QMessageBox* box = running_box(&window))
                shown << read_shown_box(*box);
        };
        window.show();
        QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
        auto* info = child<QLabel>(&window, "label_txb_bl_info");
        if (QTest::qWaitFor([&] { return info->text() == QLatin1String("TXB is in Boot Mode."); }, timeout)
            && QTest::qWaitFor([&] { return child<QGroupBox>(&window, "groupBox_txb_bl")->isEnabled(); }, timeout)) {
            child<QLineEdit>(&window, "lineEdit_txb_bl_file_address")->setText(path);
            QTest::mouseClick(child<QPushButton>(&window, "pushButton_txb_bl_update"), Qt::LeftButton);
        }
    }
    qputenv(FirmwareKey::path_variable, kept_key);
    return shown;
}

// Reads every box as the user sees it (also the message log's, which has no parent).
class BoxReader : public UserStandIn
{
public:
    explicit BoxReader(QList<ShownBox>& shown)
        : shown(shown)
    {
    }
    QAbstractButton* run(QMessageBox& box) override
    {
        shown << read_shown_box(box);
        return UserStandIn::run(box);
    }

private:
    QList<ShownBox>& shown;
};

// What the label's context menu copies.
QString copied_from_menu(QWidget* label)
{
    QGuiApplication::clipboard()->clear();
    // The menu runs its own loop: its first item is chosen once it is up.
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&chooser] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            chooser.stop();
            if (QAction* copy = menu->actions().value(0))
                copy->trigger();
            menu->close();
        }
    });
    chooser.start(10);
    const QPoint at = label->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, label->mapToGlobal(at));
    QApplication::sendEvent(label, &event);
    return QGuiApplication::clipboard()->text();
}

// At most `most` characters and the notes and breaks that a bound of `most` adds.
bool bounded(const QString& shown, qsizetype most)
{
    return shown.size() <= most + most / 10;
}

}  // namespace

class TestBoxTexts : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;

private slots:
    void names_as_written_and_whole_data()
    {
        QTest::addColumn<QString>("feature");  // "card", "record file", "Allan" or "firmware"
        QTest::addColumn<QString>("name");     // the card's file name, or the chosen path below the test's folder
        QTest::addColumn<int>("folder_length");  // the download folder's length (card), 0: the test's folder
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");  // %1 the chosen path or the download folder

        QTest::newRow("card name with bold markup")
            << "card" << "<b>x</b>:y" << 0 << "file download"
            << "The card's file \"<b>x</b>:y\" cannot be saved on the PC: it holds ':'.";
        QTest::newRow("card name with a font of size 7")
            << "card" << "<font size=\"7\">BIG</font>:z" << 0 << "file download"
            << "The card's file \"<font size=\"7\">BIG</font>:z\" cannot be saved on the PC: it holds ':'.";
        QTest::newRow("card file into a 242-character folder")
            << "card" << "REC_001" << 242 << "file download"
            << "The card's file \"REC_001\" cannot be saved on the PC: \"%1/REC_001.klr\": it is a folder.";
        QTest::newRow("record file: a folder named with markup")
            << "record file" << "<b>x</b>&amp;.klr" << 0 << "Open failed" << "Cannot read %1: it is a folder.";
        QTest::newRow("Allan: a 210-character name of a folder")
            << "Allan" << QString(206, QLatin1Char('n')) + ".csv" << 0 << "Load CSV file"
            << "Cannot read %1: it is a folder.";
        QTest::newRow("firmware: a file of a 200-character name without the tag")
            << "firmware" << QString(196, QLatin1Char('f')) + ".bin" << 0 << "Firmware file not valid."
            << "%1 does not begin with the 16-byte firmware tag: it is no TXB firmware file.";
    }

    void names_as_written_and_whole()
    {
        QFETCH(QString, feature);
        QFETCH(QString, name);
        QFETCH(int, folder_length);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QVERIFY(folder.isValid());
        QTemporaryDir here(folder.filePath(QStringLiteral("row-XXXXXX")));
        QVERIFY(here.isValid());

        QList<ShownBox> shown;
        QString expected;
        if (feature == QLatin1String("card")) {
            const QString target = folder_length ? folder_of_length(here.path(), folder_length) : here.path();
            QCOMPARE(target.size(), folder_length ? folder_length : here.path().size());
            // A folder where the download would go.
            if (folder_length)
                QVERIFY(QDir(target).mkdir(name + QStringLiteral(".klr")));
            shown = download_from_card(name, target);
            expected = text.contains(QLatin1String("%1")) ? text.arg(target) : text;
        } else if (feature == QLatin1String("firmware")) {
            const QString key = here.filePath(QStringLiteral("test.key"));
            QVERIFY(firmware_test::write_file(key, EmuBootService::test_key().text()));
            const QString path = here.filePath(name);
            QVERIFY(firmware_test::write_file(path, firmware_test::random_bytes(2048, 30)));
            shown = update_firmware(path, key);
            expected = text.arg(path);
        } else {
            const QString path = here.filePath(name);
            QVERIFY(QDir().mkpath(path));
            if (feature == QLatin1String("Allan"))
                shown = load_file(charts_tab_allan_variance, "pushButton_av_load", path);
            else
                shown = load_file(charts_tab_record_file, "pushButton_load_klr", path);
            expected = text.arg(path);
        }

        QCOMPARE(shown.size(), 1);
        const ShownBox& box = shown.first();
        QCOMPARE(box.title, title);
        QCOMPARE(box.text, expected);
        // The user reads what the program wrote: tags and entities as characters, a word
        // longer than a line may break wherever the view needs; a copy holds it as written.
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(QString(box.text_shown).remove(QChar(ShownText::word_break)), expected);
        QCOMPARE(box.text_copied, expected);
        QVERIFY2(box.out_of_reach.isEmpty(), qPrintable(box.out_of_reach.join(QLatin1Char('\n'))));
        // Where it goes is the window system's (it centres the box on a window the screen may
        // not hold whole); its size is the program's.
        QVERIFY2(box.frame.width() <= box.screen.width() && box.frame.height() <= box.screen.height(),
                 qPrintable(QStringLiteral("box %1x%2 on a screen of %3x%4")
                                .arg(box.frame.width())
                                .arg(box.frame.height())
                                .arg(box.screen.width())
                                .arg(box.screen.height())));
    }

    // Texts with a long word, through the real window: a box (every box takes one way), the
    // message log's box, and the SD card tab's label and box with a name from the board's card.
    // What each lays out is bounded and states the whole length, no word runs on unbroken, the
    // view is within reach and the log opens at its newest entry; a copy holds the whole text.
    void long_words_data()
    {
        QTest::addColumn<QString>("where");  // "box", "log" or "card"
        QTest::addColumn<int>("length");     // of the word
        QTest::addColumn<int>("entries");    // log entries of such a word
        QTest::newRow("a box with a word of 1,000,000 characters") << "box" << 1000000 << 0;
        QTest::newRow("a log entry with a word of 1,000,000 characters") << "log" << 1000000 << 1;
        QTest::newRow("200 log entries with words of 65,000 characters") << "log" << 65000 << 200;
        QTest::newRow("a card file name of 65,000 characters") << "card" << 65000 << 0;
    }

    void long_words()
    {
        QFETCH(QString, where);
        QFETCH(int, length);
        QFETCH(int, entries);
        QVERIFY(folder.isValid());
        QList<ShownBox> shown;
        QString whole;    // the text the box or the log shows
        QString newest;   // the log's newest entry
        MessageLabel* label = nullptr;
        QString label_copy;
        QString label_lines;
        std::unique_ptr<tools_test::ToolsWindow> tools;
        std::unique_ptr<UserStandIn> user;
        std::unique_ptr<MainWindow> window;
        if (where == QLatin1String("card")) {
            tools = std::make_unique<tools_test::ToolsWindow>();
            tools->board.sd().set_files({{QByteArray(length, 'c'), QByteArray("data")}});
            tools->user.chosen_folder = folder.path();
            tools->user.during_box = [&] {
                if (QMessageBox* box = running_box(tools->window.get()))
                    shown << read_shown_box(*box);
            };
            QVERIFY(tools->connect(1));
            tools->click("pushButton_refresh_sd");
            QTRY_COMPARE_WITH_TIMEOUT(tools->files()->count(), 1, timeout);
            tools->click_file(0);
            // The board's answer to the size request the click sent is in.
            QTRY_VERIFY_WITH_TIMEOUT(!tools->sd_info().startsWith(QLatin1String("request for ")), timeout);
            tools->click("pushButton_download_sd");
            label = tools->widget<MessageLabel>("label_sd_info");
            whole = label->text();
            QVERIFY2(whole.contains(QString(length, QLatin1Char('c'))), qPrintable(whole.left(100)));
            label_lines = label->shown_lines().join(QLatin1Char('\n'));
            label_copy = copied_from_menu(label);
        } else {
            user = std::make_unique<BoxReader>(shown);
            window = std::make_unique<MainWindow>();
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            if (where == QLatin1String("box")) {
                whole = QString(length, QLatin1Char('w'));
                DialogSteps::show_box(window.get(), QMessageBox::Warning, QStringLiteral("long"), whole);
            } else {
                for (int i = 0; i < entries; ++i)
                    window->log_message(false, QString::number(i) + QString(length, QLatin1Char('w')));
                whole = window->messages.join(QLatin1Char('\n')) + QLatin1Char('\n');
                newest = window->messages.last();
                QTest::mouseClick(child<QPushButton>(window.get(), "pushButton_message"), Qt::LeftButton);
            }
        }

        QCOMPARE(shown.size(), 1);
        const ShownBox& box = shown.first();
        QVERIFY2(box.out_of_reach.isEmpty(), qPrintable(box.out_of_reach.join(QLatin1Char('\n'))));
        QVERIFY2(box.frame.width() <= box.screen.width() && box.frame.height() <= box.screen.height(),
                 qPrintable(QStringLiteral("box %1x%2").arg(box.frame.width()).arg(box.frame.height())));
        QVERIFY2(box.longest_run <= ShownText::longest_word, qPrintable(QString::number(box.longest_run)));
        if (where == QLatin1String("log")) {
            QCOMPARE(box.informative, whole);
            QVERIFY2(bounded(box.informative_shown, ShownText::log_characters),
                     qPrintable(QString::number(box.informative_shown.size())));
            // The newest entry, cut, says how long it is.
            QVERIFY2(box.informative_shown.contains(newest.left(40)), qPrintable(newest.left(40)));
            QVERIFY2(box.informative_shown.endsWith(ShownText::length_note(newest.size()) + QLatin1Char('\n')),
                     qPrintable(box.informative_shown.right(200)));
            QVERIFY(box.informative_scrolls);
            QVERIFY(box.informative_at_end);
            QCOMPARE(box.informative_copied, whole);
            return;
        }
        QCOMPARE(box.text, whole);
        QVERIFY2(bounded(box.text_shown, ShownText::box_characters), qPrintable(QString::number(box.text_shown.size())));
        QVERIFY2(box.text_shown.endsWith(ShownText::length_note(whole.size())), qPrintable(box.text_shown.right(200)));
        QCOMPARE(box.text_copied, whole);
        if (label) {
            QVERIFY2(bounded(label_lines, ShownText::label_characters), qPrintable(QString::number(label_lines.size())));
            QVERIFY2(label_lines.endsWith(ShownText::length_note(whole.size())), qPrintable(label_lines.right(200)));
            QCOMPARE(label_copy, whole);
        }
    }

    // A shown text just beside each bound and with every kind of text that reaches one: what it
    // shows, where it breaks a run, and that a copy of all of it, or of the part before the cut,
    // holds the original. `pieces` are appended one after the other, each bounded by `most`.
    void bounds_beside_limits_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<int>("most");
        QTest::addColumn<int>("kept");    // characters of the whole shown, the rest cut; -1: none cut
        QTest::addColumn<int>("breaks");  // places to break added; -1: as the text's own places leave room
        const auto words = [](qsizetype length) {
            QString text;
            while (text.size() < length)
                text += QStringLiteral("word ");
            return text.left(length);
        };
        const auto row = [](const char* name, const QStringList& pieces, qsizetype most, qsizetype kept, int breaks) {
            QTest::newRow(name) << pieces << int(most) << int(kept) << breaks;
        };
        for (const qsizetype most : {ShownText::label_characters, ShownText::entry_characters,
                                     ShownText::box_characters, ShownText::log_characters}) {
            for (const qsizetype length : {most - 1, most, most + 1}) {
                const QByteArray name = QByteArray::number(length) + " of a bound of " + QByteArray::number(most);
                row(name.constData(), {words(length)}, most, length > most ? most : -1, 0);
            }
        }
        const QString run(ShownText::longest_word, QLatin1Char('w'));
        row("a run of 500", {run}, ShownText::box_characters, -1, 0);
        row("a run of 501", {run + QLatin1Char('w')}, ShownText::box_characters, -1, 1);
        row("a run of 499 after a blank", {QStringLiteral("a ") + run.left(499)}, ShownText::box_characters, -1, 0);
        row("a run of 1,001", {run + run + QLatin1Char('w')}, ShownText::box_characters, -1, 2);
        row("markup", {QStringLiteral("<b>x</b>&amp;<br>").repeated(100)}, ShownText::label_characters, 1000, -1);
        row("NUL characters", {QString(1001, QChar(0))}, ShownText::label_characters, 1000, 1);
        row("right-to-left marks", {QString(QChar(0x200F)) + words(1000) + QChar(0x202E)}, ShownText::label_characters,
            1000, 0);
        row("CRLF line ends", {QStringLiteral("line\r\n").repeated(200)}, ShownText::label_characters, 1000, 0);
        row("a cut between CR and LF", {words(999) + QStringLiteral("\r\nx")}, ShownText::label_characters, 1000, 0);
        row("a cut before a low surrogate", {words(999) + QString::fromUtf8("\xF0\x9F\x98\x80")},
            ShownText::label_characters, 999, 0);
        row("a cut before a combining mark", {words(999) + QStringLiteral("e\u0301")}, ShownText::label_characters, 999,
            0);
        row("an entry ending in CR, then a line end", {QStringLiteral("entry\r"), QStringLiteral("\n"),
                                                       QStringLiteral("next")},
            ShownText::entry_characters, -1, 0);
        row("CR, then LF begins the next text", {QStringLiteral("a\r"), QStringLiteral("\nb\r\nc")},
            ShownText::entry_characters, -1, 0);
    }

    void bounds_beside_limits()
    {
        QFETCH(QStringList, pieces);
        QFETCH(int, most);
        QFETCH(int, kept);
        QFETCH(int, breaks);
        ShownText shown;
        for (const QString& piece : pieces)
            shown.append(piece, most);
        const QString whole = pieces.join(QString());
        QCOMPARE(shown.original(), whole);
        QCOMPARE(shown.cut(), kept >= 0);
        QString text = shown.text();
        if (breaks >= 0)
            QCOMPARE(text.count(QChar(ShownText::word_break)), breaks);
        QVERIFY2(longest_run(text) <= ShownText::longest_word, qPrintable(QString::number(longest_run(text))));
        if (kept >= 0) {
            QVERIFY2(text.endsWith(ShownText::length_note(whole.size())), qPrintable(text.right(100)));
            text.chop(ShownText::length_note(whole.size()).size());
        }
        // The view takes a CR LF for one line end: shown as one LF.
        const QString shown_part = whole.left(kept >= 0 ? kept : whole.size());
        QCOMPARE(QString(text).remove(QChar(ShownText::word_break)), QString(shown_part).replace(QStringLiteral("\r\n"),
                                                                                                  QStringLiteral("\n")));

        // The view holds the text character for character: a place in it is a place in the text.
        ShownTextView view;
        view.set_shown(shown);
        QCOMPARE(view.document()->characterCount() - 1, shown.text().size());
        QCOMPARE(copy_of_all(&view), whole);
        // The part before the cut's note, and its last piece alone.
        const int end = int(text.size());
        int from = end;
        while (from > 0 && text.at(from - 1) != QLatin1Char('\n') && text.at(from - 1) != QChar(ShownText::word_break))
            --from;
        QTextCursor selection(view.document());
        selection.setPosition(0);
        selection.setPosition(end, QTextCursor::KeepAnchor);
        view.setTextCursor(selection);
        view.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), shown_part);
        selection.setPosition(from);
        selection.setPosition(end, QTextCursor::KeepAnchor);
        view.setTextCursor(selection);
        view.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), shown.original(from, end));
        QVERIFY2(shown_part.endsWith(QGuiApplication::clipboard()->text()), qPrintable(QGuiApplication::clipboard()->text()));
    }
};

QTEST_MAIN(TestBoxTexts)
#include "tst_box_texts.moc"
