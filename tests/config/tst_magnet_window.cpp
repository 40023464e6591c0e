// The magnetometer tab through the window against the emulated board: the frame of each
// control, and the tab and charts following the configuration the board reports, also from one
// connection to the next.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

#include "EmuMagnetService.h"
#include "QChartViewWithScrollBar.h"
#include "ToolsWindow.h"

using namespace tools_test;

namespace {

constexpr int timeout = 20000;

struct MagnetWindow : ToolsWindow
{
    explicit MagnetWindow(const EmuMagnetService::Configuration& configuration = {})
    {
        board.magnet().set_configuration(configuration);
    }

    QComboBox* combo(const char* name) { return widget<QComboBox>(name); }
    QCheckBox* enable() { return widget<QCheckBox>("checkBox_enable_magnet"); }
    QCheckBox* mt() { return widget<QCheckBox>("checkBox_MT"); }
    bool chart_shown(const char* name) { return !widget<QChartViewWithScrollBar>(name)->frame->isHidden(); }

    // Connects and waits for the board's configuration to be shown.
    bool connect_and_report()
    {
        QSignalSpy report(window->txb, &QTXB::magnet_configuration_updated);
        return connect(4) && QTest::qWaitFor([&] { return !report.isEmpty(); }, timeout);
    }
    bool reconnect()
    {
        click("pushButton_connect");  // off
        return connect_and_report();
    }
    // The user picks an item with the keyboard; the board's echo has been shown on return.
    bool pick(const char* name, Qt::Key key)
    {
        QSignalSpy report(window->txb, &QTXB::magnet_configuration_updated);
        QComboBox* box = combo(name);
        box->setFocus();
        QTest::keyClick(box, key);
        return QTest::qWaitFor([&] { return !report.isEmpty(); }, timeout);
    }
    QByteArrayList magnet_frames(int mark) const { return sent_since(mark, 'm'); }
};

}  // namespace

class TestMagnetWindow : public QObject
{
    Q_OBJECT

private slots:
    // Each combo sends its own frame with the chosen item; the board's echo keeps the choice.
    void combo_frames()
    {
        MagnetWindow w;  // 4 gauss, 10 Hz, no self test, temperature off, enabled
        QVERIFY(w.connect_and_report());
        QVERIFY(w.widget<QGroupBox>("groupBox_magnet_setting")->isEnabled());
        QCOMPARE(w.combo("comboBox_magnet_datarate")->currentText(), QStringLiteral("10 Hz"));
        const int mark = w.board.host_frame_count();
        QVERIFY(w.pick("comboBox_magnet_range", Qt::Key_Down));
        QVERIFY(w.pick("comboBox_magnet_datarate", Qt::Key_Down));
        QVERIFY(w.pick("comboBox_magnet_datarate", Qt::Key_End));
        QVERIFY(w.pick("comboBox_magnet_self_test", Qt::Key_Down));
        QVERIFY(w.pick("comboBox_magnet_temp", Qt::Key_Down));
        QVERIFY(w.mt()->isEnabled());
        QVERIFY(w.pick("comboBox_magnet_temp", Qt::Key_Up));
        QCOMPARE(w.magnet_frames(mark), described({frame('m', 'R', "\x01"), frame('m', 'D', "\x0A"),
                                                   frame('m', 'D', "\x01"), frame('m', 'S', "\x01"),
                                                   frame('m', 'T', "\xC3"), frame('m', 'T', "\xC2")}));
        QCOMPARE(w.combo("comboBox_magnet_range")->currentIndex(), 1);
        QCOMPARE(w.combo("comboBox_magnet_datarate")->currentText(), QStringLiteral("1000 Hz"));
        QCOMPARE(w.combo("comboBox_magnet_self_test")->currentIndex(), 1);
        QCOMPARE(w.combo("comboBox_magnet_temp")->currentIndex(), 0);
        QVERIFY(!w.mt()->isEnabled());
        QCOMPARE(w.mt()->text(), QStringLiteral("MT : Disabled"));
        QVERIFY(!w.chart_shown("chartView_rt_magnet_temp"));
    }

    // The temperature combo follows each board: off on the first connection (the form starts
    // on "Temp Enabled"), on for the next board, off again, and off after a choice the board
    // never confirmed.
    void temperature_follows_the_board()
    {
        EmuMagnetService::Configuration off;
        MagnetWindow w(off);
        QVERIFY(w.connect_and_report());
        QCOMPARE(w.combo("comboBox_magnet_temp")->currentIndex(), 0);
        QVERIFY(!w.mt()->isEnabled());
        QCOMPARE(w.mt()->text(), QStringLiteral("MT : Disabled"));

        EmuMagnetService::Configuration on;
        on.temperature = 1;
        w.board.magnet().set_configuration(on);
        QVERIFY(w.reconnect());
        QTRY_COMPARE_WITH_TIMEOUT(w.combo("comboBox_magnet_temp")->currentIndex(), 1, timeout);
        QVERIFY(w.mt()->isEnabled());

        w.board.magnet().set_configuration(off);
        QVERIFY(w.reconnect());
        QTRY_COMPARE_WITH_TIMEOUT(w.combo("comboBox_magnet_temp")->currentIndex(), 0, timeout);
        QVERIFY(!w.mt()->isEnabled());

        // The user turns it on while the board does not answer; the next connection shows the
        // board's own "off" again.
        w.board.set_silent(true);
        const int mark = w.board.host_frame_count();
        w.combo("comboBox_magnet_temp")->setFocus();
        QTest::keyClick(w.combo("comboBox_magnet_temp"), Qt::Key_Down);
        QCOMPARE(w.combo("comboBox_magnet_temp")->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(w.magnet_frames(mark), described({frame('m', 'T', "\xC3")}), timeout);
        w.board.set_silent(false);
        QVERIFY(w.reconnect());
        QCOMPARE(w.combo("comboBox_magnet_temp")->currentIndex(), 0);
        QVERIFY(!w.mt()->isEnabled());
    }

    // State 2: the magnetometer is not initialised; the enable box is locked with the reason.
    void not_initialised()
    {
        EmuMagnetService::Configuration broken;
        broken.enabled = 2;
        MagnetWindow w(broken);
        QVERIFY(w.connect_and_report());
        QVERIFY(!w.enable()->isEnabled());
        QVERIFY(!w.enable()->isChecked());
        QCOMPARE(w.enable()->toolTip(), QStringLiteral("Magnet not initialized. Maybe it is corrupted."));
        QVERIFY(!w.widget<QGroupBox>("groupBox_magnet_setting")->isEnabled());
        QVERIFY(w.widget<QGroupBox>("groupBox_magnet_axis")->isHidden());
        for (const char* chart : {"chartView_rt_magnet", "chartView_fv_magnet", "chartView_rt_magnet_temp",
                                  "chartView_fv_magnet_temp"})
            QVERIFY2(!w.chart_shown(chart), chart);

        // A board that reports it working again opens the box.
        w.board.send('m', 'P', QByteArray(1, char(1)));
        QTRY_VERIFY_WITH_TIMEOUT(w.enable()->isEnabled(), timeout);
        QVERIFY(w.enable()->isChecked());
        QVERIFY(w.chart_shown("chartView_rt_magnet"));
    }

    // In full-range mode the magnetometer charts span the reported range.
    void full_range_follows_the_range()
    {
        EmuMagnetService::Configuration eight;
        eight.range_index = 1;
        MagnetWindow w(eight);
        QVERIFY(w.connect_and_report());
        QCOMPARE(w.combo("comboBox_magnet_range")->currentIndex(), 1);
        w.widget<QRadioButton>("radioButton_full")->click();
        QCOMPARE(w.window->range_mode, 1);
        QVERIFY(w.pick("comboBox_magnet_range", Qt::Key_End));
        QCOMPARE(w.combo("comboBox_magnet_range")->currentIndex(), 3);
        for (const char* name : {"chartView_rt_magnet", "chartView_fv_magnet"}) {
            auto* view = w.widget<QChartViewWithScrollBar>(name);
            QCOMPARE(view->y_axis.min(), -16.0);
            QCOMPARE(view->y_axis.max(), 16.0);
        }
    }

    // Unchecking stops the PC's magnetometer recording at once and clears the charts; the
    // board's confirmation brings the disabled look, checking again the enabled one.
    void enable_box()
    {
        MagnetWindow w;
        QVERIFY(w.connect_and_report());
        QVERIFY(w.enable()->isChecked());
        QVERIFY(w.chart_shown("chartView_rt_magnet"));
        QCheckBox* record = w.widget<QCheckBox>("checkBox_record_magnet");
        record->setEnabled(true);
        const int mark = w.board.host_frame_count();
        QSignalSpy report(w.window->txb, &QTXB::magnet_configuration_updated);
        QTest::mouseClick(w.enable(), Qt::LeftButton, {}, QPoint(5, w.enable()->height() / 2));
        QVERIFY(!record->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!report.isEmpty(), timeout);
        QVERIFY(!w.enable()->isChecked());
        QVERIFY(w.enable()->isEnabled());
        QVERIFY(!w.widget<QGroupBox>("groupBox_magnet_setting")->isEnabled());
        QVERIFY(!w.chart_shown("chartView_rt_magnet"));

        report.clear();
        QTest::mouseClick(w.enable(), Qt::LeftButton, {}, QPoint(5, w.enable()->height() / 2));
        QVERIFY(record->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!report.isEmpty(), timeout);
        QVERIFY(w.enable()->isChecked());
        QVERIFY(w.widget<QGroupBox>("groupBox_magnet_setting")->isEnabled());
        QVERIFY(w.chart_shown("chartView_rt_magnet"));
        QCOMPARE(w.magnet_frames(mark), described({frame('m', 'P', QByteArray(1, '\0')), frame('m', 'P', "\x01")}));
    }

    // A state report before any range report leaves the range combo on its item; a repeated
    // "enabled" report changes nothing while the chart is shown and shows it again once hidden.
    void partial_and_repeated_reports()
    {
        MagnetWindow w;
        w.board.set_silent(true);
        QVERIFY(w.connect(4));
        w.board.set_silent(false);
        QSignalSpy report(w.window->txb, &QTXB::magnet_configuration_updated);
        w.board.send('m', 'P', QByteArray(1, char(1)));
        QTRY_VERIFY_WITH_TIMEOUT(!report.isEmpty(), timeout);
        QCOMPARE(w.combo("comboBox_magnet_range")->currentIndex(), 0);
        QVERIFY(w.enable()->isChecked());
        QVERIFY(w.chart_shown("chartView_rt_magnet"));

        // Shown and enabled as last applied: the slot stops before touching the axis group.
        w.widget<QGroupBox>("groupBox_magnet_axis")->hide();
        report.clear();
        w.board.send('m', 'P', QByteArray(1, char(1)));
        QTRY_VERIFY_WITH_TIMEOUT(!report.isEmpty(), timeout);
        QVERIFY(w.widget<QGroupBox>("groupBox_magnet_axis")->isHidden());

        w.combo("comboBox_magnet_range")->setCurrentIndex(2);
        auto* view = w.widget<QChartViewWithScrollBar>("chartView_rt_magnet");
        view->frame->hide();
        report.clear();
        w.board.send('m', 'P', QByteArray(1, char(1)));
        QTRY_VERIFY_WITH_TIMEOUT(!report.isEmpty(), timeout);
        QVERIFY(w.chart_shown("chartView_rt_magnet"));
        QVERIFY(!w.widget<QGroupBox>("groupBox_magnet_axis")->isHidden());
        QCOMPARE(w.combo("comboBox_magnet_range")->currentIndex(), 2);
    }
};

QTEST_MAIN(TestMagnetWindow)
#include "tst_magnet_window.moc"
