// Commands on whole charts in the main window: a chart saved as a picture or as CSV data (keys
// and dialogs as the user meets them), clearing callouts and charts, and the shortcut help.
#include "ChartWindow.h"

#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "../app/BoxReading.h"
#include "TreeModel.h"

using namespace chart_window_test;

namespace {

// Returns an empty array when the file cannot be opened, which a caller cannot tell from an empty
// file, so compare the result with expected content. Opened without the Text flag, so line ends
// arrive exactly as written.
QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own window, and those that meet a dialog script the
// answer first, trigger the command, then read back what was asked in requests or boxes.
class TestChartCommands : public QObject
{
    Q_OBJECT

private:
    // A disabled group box disables its children, and click() on a disabled button does nothing,
    // so the box is enabled before the button is handed out.
    static QPushButton* tool_button(ChartWindow& w, const char* name)
    {
        // Enabled with the connection to a board.
        w.child<QGroupBox>("groupBox_charts_shared_tools")->setEnabled(true);
        return w.child<QPushButton>(name);
    }

private slots:
    void save_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");

        QTest::newRow("CSV, no suffix") << false << "gyro" << "gyro.csv";
        QTest::newRow("CSV, with suffix") << false << "gyro.csv" << "gyro.csv";
        // The suffix test is case-sensitive: "gyro.CSV" does not count as ending in ".csv", so the
        // suffix is appended and the file becomes "gyro.CSV.csv".
        QTest::newRow("CSV, suffix in capitals") << false << "gyro.CSV" << "gyro.CSV.csv";
        QTest::newRow("picture, no suffix") << true << "gyro" << "gyro.png";
        QTest::newRow("picture, with suffix") << true << "gyro.png" << "gyro.png";
        QTest::newRow("picture, suffix in capitals") << true << "gyro.PNG" << "gyro.PNG.png";
    }

    void save()
    {
        QFETCH(bool, picture);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        ChartWindow w;
        QChartViewWithScrollBar* gyro = w.show_filled(1, "chartView_fv_gyro");
        QVERIFY(gyro);
        ScriptedDialogs dialogs;
        const QString folder = QDir::currentPath();
        // Queued before the key press, because the file dialog is answered while the key event is
        // being handled.
        dialogs.file_names << folder + QLatin1Char('/') + typed;

        // keyClick delivers the event before it returns, so the request, the file and the status
        // can be checked straight after it.
        QTest::keyClick(gyro, picture ? Qt::Key_S : Qt::Key_C, Qt::ControlModifier);

        QCOMPARE(dialogs.requests.size(), 1);
        const ScriptedDialogs::Request& request = dialogs.requests.first();
        QCOMPARE(request.parent, w.window.get());
        // Proposed in the working folder: the root folder is no place to write here.
        if (picture) {
            QCOMPARE(request.caption, QStringLiteral("Save chart as an image"));
            QCOMPARE(request.proposal, folder + QStringLiteral("/FullView_Gyroscope_Chart.png"));
            QCOMPARE(request.filter, QStringLiteral("Images (*.png)"));
        } else {
            QCOMPARE(request.caption, QStringLiteral("Save chart data as a CSV file"));
            QCOMPARE(request.proposal, folder + QStringLiteral("/FullView_Gyroscope_Data.csv"));
            QCOMPARE(request.filter, QStringLiteral("CSV (*.csv)"));
        }

        const QString path = folder + QLatin1Char('/') + saved;
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        if (picture) {
            const QImage image(path);
            // The picture is in device pixels: at a ratio of 2, a view of 400 x 300 gives an image
            // of 800 x 600. A file that does not load as an image has size 0 x 0 and fails here
            // too.
            QCOMPARE(image.size(), gyro->size() * gyro->devicePixelRatio());
            QCOMPARE(w.status(), QStringLiteral("Chart picture saved."));
        } else {
            const QByteArray bytes = file_bytes(path);
            // Byte for byte, so line feeds turned into another line ending on the way to the file
            // would fail.
            QCOMPARE(bytes, gyro->chart_data_csv().toUtf8());
            // The unit's degree sign in UTF-8, no byte-order mark.
            QVERIFY(bytes.startsWith("time,GX(\xC2\xB0/s),GY(\xC2\xB0/s),GZ(\xC2\xB0/s),\n"));
            // One line feed ends the header, which leaves 101 for the data rows.
            QCOMPARE(bytes.count('\n'), 102);
            QCOMPARE(w.status(), QStringLiteral("Chart data saved."));
        }
        // Success is told in the status only; a message box is kept for failures.
        QVERIFY(dialogs.boxes.isEmpty());
    }

    void failed_or_cancelled_save_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("typed");  // in the working folder; empty: cancelled

        QTest::newRow("CSV, cancelled") << false << QString();
        QTest::newRow("CSV, no such folder") << false << "missing/gyro.csv";
        QTest::newRow("picture, cancelled") << true << QString();
        QTest::newRow("picture, no such folder") << true << "missing/gyro.png";
    }

    void failed_or_cancelled_save()
    {
        QFETCH(bool, picture);
        QFETCH(QString, typed);
        ChartWindow w;
        QChartViewWithScrollBar* gyro = w.show_filled(1, "chartView_fv_gyro");
        QVERIFY(gyro);
        ScriptedDialogs dialogs;
        // An empty name has to stay empty to count as a cancelled dialog. Joined to the folder, it
        // would become the folder's own path.
        const QString path = typed.isEmpty() ? QString() : QDir::currentPath() + QLatin1Char('/') + typed;
        dialogs.file_names << path;
        // Comparing the whole listing, not one expected name, also catches a stray file under
        // another name, or the folder "missing" being created to make the save succeed.
        const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        QTest::keyClick(gyro, picture ? Qt::Key_S : Qt::Key_C, Qt::ControlModifier);

        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(w.status(), QString());
        // A cancelled dialog is no error, so no box may appear, and the checks below, which need a
        // first box, are skipped.
        if (typed.isEmpty()) {
            QVERIFY(dialogs.boxes.isEmpty());
            return;
        }
        // A failure is reported as one, naming the file.
        QCOMPARE(dialogs.boxes.size(), 1);
        const ScriptedDialogs::Box& box = dialogs.boxes.first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.parent, w.window.get());
        // The message shows the path with the platform's separators, so on Windows the slashes of
        // the typed path have to be converted before the search.
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(path)), qPrintable(box.text));
        QVERIFY(!box.text.contains(QStringLiteral("saved.")));
    }

    void synchronised_save_asks_for_every_visible_chart()
    {
        ChartWindow w;
        QVERIFY(w.exposed());
        w.show_tab(1);
        // In the order the dialogs are expected, so the scripted names pair up by index: "one"
        // goes to views[0], the cancelled one to views[1] and "three" to views[2].
        const QList<QChartViewWithScrollBar*> views{w.view("chartView_fv_accel"), w.view("chartView_fv_gyro"),
                                                    w.view("chartView_fv_temp")};
        for (QChartViewWithScrollBar* view : views)
            ChartWindow::fill(view);
        // It holds data, so its absence from the proposals comes from its page being hidden and
        // not from an empty chart.
        ChartWindow::fill(w.view("chartView_da_accel"));  // on a page not shown
        QVERIFY(ChartWindow::settle(views.first()));
        w.window->fv_da_synchronised = true;
        ScriptedDialogs dialogs;
        const QString folder = QDir::currentPath() + QLatin1Char('/');
        // The second dialog is cancelled; the others still save.
        dialogs.file_names << folder + "one" << QString() << folder + "three";

        // The key goes to the middle chart, yet the proposals must start with the acceleration
        // chart: the order does not depend on which chart got the key.
        QTest::keyClick(views[1], Qt::Key_S, Qt::ControlModifier);

        QStringList proposals;
        for (const ScriptedDialogs::Request& request : std::as_const(dialogs.requests))
            proposals << QFileInfo(request.proposal).fileName();
        QCOMPARE(proposals, (QStringList{"FullView_Acceleration_Chart.png", "FullView_Gyroscope_Chart.png",
                                         "FullView_Temperature_Chart.png"}));
        // The typed name had no suffix, so ".png" is added for each chart. A file that was never
        // written would load as a null image and fail the size comparison.
        QCOMPARE(QImage(folder + "one.png").size(), views[0]->size() * views[0]->devicePixelRatio());
        QCOMPARE(QImage(folder + "three.png").size(), views[2]->size() * views[2]->devicePixelRatio());
    }

    void clear_callouts_of_the_listed_charts()
    {
        ChartWindow w;
        QVERIFY(w.exposed());
        const QStringList cleared{"chartView_rt_accel", "chartView_rt_magnet", "chartView_fv_interrupts",
                                  "chartView_load_magnet_temp"};
        const QStringList kept{"chartView_rt_EADC", "chartView_rt_magnet_temp", "chartView_da_accel",
                               "chartView_av_gyro"};
        for (const QString& name : cleared + kept) {
            QChartViewWithScrollBar* view = w.view(qPrintable(name));
            // Leaves each chart with one callout of either kind: the one at (1, 1) is held, then
            // the one at (2, 1) becomes the hover callout.
            view->show_callout(QPointF(1, 1), true, QStringLiteral("AX"));
            view->hold_callout();
            view->show_callout(QPointF(2, 1), true, QStringLiteral("AX"));
        }

        tool_button(w, "pushButton_clear_callouts")->click();

        for (const QString& name : cleared) {
            QVERIFY2(w.view(qPrintable(name))->held_callouts.isEmpty(), qPrintable(name));
            QVERIFY2(!w.view(qPrintable(name))->hover_callout, qPrintable(name));
        }
        // These charts got the same callouts as the cleared ones, so finding both kinds here also
        // proves that the setup worked and that the empty lists above are the button's doing.
        for (const QString& name : kept) {
            QCOMPARE(w.view(qPrintable(name))->held_callouts.size(), 1);
            QVERIFY2(w.view(qPrintable(name))->hover_callout, qPrintable(name));
        }
    }

    void clear_asks_first()
    {
        ChartWindow w;
        QVERIFY(w.exposed());
        const QList<QChartViewWithScrollBar*> cleared{w.view("chartView_rt_accel"), w.view("chartView_fv_gyro"),
                                                      w.view("chartView_da_accel"), w.view("chartView_load_temp")};
        QChartViewWithScrollBar* magnet = w.view("chartView_rt_magnet");
        for (QChartViewWithScrollBar* view : cleared + QList<QChartViewWithScrollBar*>{magnet})
            ChartWindow::fill(view);
        // Remembered before any click, so the last check can tell whether the window still has the
        // same model object.
        TreeModel* config_model = w.window->config_model;
        QPushButton* clear = tool_button(w, "pushButton_clear");
        ScriptedDialogs dialogs;

        // Cancel comes first, while the charts are still full; after Yes there would be nothing
        // left to show that Cancel keeps the data.
        dialogs.answer = QMessageBox::Cancel;
        clear->click();
        for (QChartViewWithScrollBar* view : cleared)
            QVERIFY(!view->all_series_empty());
        QCOMPARE(dialogs.boxes.size(), 1);
        // Use this reference only before the second click: another box recorded in the list may
        // move its elements.
        const ScriptedDialogs::Box& box = dialogs.boxes.first();
        QCOMPARE(box.parent, nullptr);
        QCOMPARE(box.text, QStringLiteral("This will clear all charts."));
        QCOMPARE(box.informative, QStringLiteral("Do you want to clear all charts?"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
        QCOMPARE(box.default_button, QMessageBox::Yes);

        dialogs.answer = QMessageBox::Yes;
        clear->click();
        for (QChartViewWithScrollBar* view : cleared)
            QVERIFY2(view->all_series_empty(), qPrintable(view->objectName()));
        // Neither the magnetometer's series nor the sensor's configuration go with them.
        QCOMPARE(magnet->chart()->series().size(), 4);
        QCOMPARE(w.window->config_model, config_model);
    }

    void help()
    {
        ChartWindow w;
        QVERIFY(w.exposed());
        ScriptedDialogs dialogs;
        // Shown as the user sees it: every line whole, on a line of its own, in a font whose
        // columns line up: every character of the text as wide as every other. Asked of the
        // glyphs, not of the font's flag, which a font of one advance need not carry.
        QMap<qreal, QString> advances;  // the characters of each advance
        // Equal when no line wraps: with 21 paragraphs, a single wrapped one would give at least
        // 22 laid-out lines.
        int laid_out = 0, paragraphs = 0;
        window_test::ShownBox read;
        // Runs while the box is open, the time when its widgets can be measured, and leaves the
        // results in the locals captured by reference. A failing QVERIFY in here leaves only the
        // lambda; advances then stays empty and the size check after the click fails as well.
        dialogs.during_box = [&](QMessageBox& shown) {
            read = window_test::read_shown_box(shown);
            auto* view = shown.findChild<QPlainTextEdit*>(QStringLiteral("box_text"));
            QVERIFY(view);
            const QFontMetricsF metrics(view->font(), view);
            for (const QChar c : shown.text()) {
                // A tab's width depends on the tab stops and a line feed has no glyph to compare,
                // so neither says anything about the font.
                if (c == QLatin1Char('\n') || c == QLatin1Char('\t'))
                    continue;
                // Indexing adds an empty entry for a width not met before, so the map ends with
                // one key per distinct advance, and a single key means a font of even columns.
                QString& of_advance = advances[metrics.horizontalAdvance(c)];
                if (!of_advance.contains(c))
                    of_advance += c;
            }
            paragraphs = view->document()->blockCount();
            for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
                laid_out += block.layout()->lineCount();
        };
        tool_button(w, "pushButton_charts_help")->click();
        // Lists each width with its characters for the failure message, so the glyphs that break
        // the columns can be read off.
        QStringList seen;
        for (auto a = advances.cbegin(); a != advances.cend(); ++a)
            seen << QStringLiteral("%1 px: \"%2\"").arg(a.key()).arg(a.value());
        QVERIFY2(advances.size() == 1, qPrintable(seen.join(QStringLiteral(", "))));
        QCOMPARE(read.text_shown, read.text);
        QVERIFY2(read.out_of_reach.isEmpty(), qPrintable(read.out_of_reach.join(QLatin1Char('\n'))));
        QCOMPARE(laid_out, paragraphs);

        QCOMPARE(dialogs.boxes.size(), 1);
        const ScriptedDialogs::Box& box = dialogs.boxes.first();
        QCOMPARE(box.parent, w.window.get());
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Help"));
        QCOMPARE(box.buttons, QMessageBox::Ok);
        // Counts every character, tabs and line feeds included, so any change to the help text
        // changes this number.
        QCOMPARE(box.text.size(), 600);
        // Splitting after the final line feed yields an empty last element: 20 lines of text make
        // 21 entries, and lines[20] is the empty one.
        const QStringList lines = box.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 21);  // every line ends in a line feed
        QCOMPARE(lines[0], QStringLiteral("Shortcut keys:"));
        QCOMPARE(lines[2], QStringLiteral("  Key"));
        QCOMPARE(lines[6], QStringLiteral("    Reset chart:\t\t\t\tCTRL + \"R\""));
        QCOMPARE(lines[10], QStringLiteral("    Enable/Disable FullView sync mode:\tCTRL + \"Y\""));
        QCOMPARE(lines[13], QStringLiteral("  Mouse"));
        QCOMPARE(lines[19], QStringLiteral("    Hold Callouts:\t\tDouble click on graph lines"));
        QCOMPARE(lines[20], QString());
    }
};

// Supplies a main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestChartCommands)
#include "tst_chart_commands.moc"
