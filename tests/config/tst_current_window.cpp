// The current measurement tab through the window against the emulated board: the modes the
// controls send, the states and values the board reports, and precise measurement locking the
// configuration and register-map tabs.
#include <QtTest>

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

#include "EmuCurrentService.h"
#include "ToolsWindow.h"

using namespace tools_test;

namespace {

constexpr int timeout = 20000;

struct CurrentWindow : ToolsWindow
{
    QCheckBox* enable() { return widget<QCheckBox>("checkBox_en_current"); }
    QCheckBox* precise() { return widget<QCheckBox>("checkBox_precise_measure"); }
    QRadioButton* radio(const char* name) { return widget<QRadioButton>(name); }
    QString info() { return widget<QLabel>("label_current_info")->text(); }
    QString value() { return widget<QLabel>("label_current")->text(); }
    void click_widget(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); }

    // The mode bytes of the current commands sent since `mark`.
    QByteArray modes_since(int mark)
    {
        QByteArray modes;
        for (const EmuFrame& f : board.host_frames().mid(mark)) {
            if (f.cmd == 'c' && f.sub == 0xCA && !f.payload.isEmpty())
                modes += f.payload[0];
        }
        return modes;
    }
    // The board reports its state, then (state 0) a value: the label shows the value. The
    // answers to earlier commands, which may still be on their way on a busy machine, are taken
    // first: one of them would pass for the refresh's answer, and the state it reports would set
    // the controls after the refresh's answer was awaited.
    QString measured(uint32_t nanoamps)
    {
        board.current().set_current(nanoamps);
        if (!window_test::earlier_messages_taken(*window->txb, timeout))
            return QStringLiteral("<earlier answers missing>");
        QSignalSpy status(window->txb, &QTXB::current_status);
        invoke("refresh_current_measurement_state");
        if (!QTest::qWaitFor([&] { return !status.isEmpty(); }, timeout))
            return QStringLiteral("<no reply>");
        return value();
    }
};

}  // namespace

class TestCurrentWindow : public QObject
{
    Q_OBJECT

private slots:
    // Automatic, then manual mA and uA, each with a value; precise measurement on and off.
    void modes_and_values()
    {
        CurrentWindow w;
        QVERIFY(w.connect(3));
        QVERIFY(Qt::mightBeRichText(w.precise()->toolTip()));
        QVERIFY(w.precise()->toolTip().contains(QStringLiteral(
            "Disable sensor communication (Reading data and Updating registery) to measure current accurately")));

        int mark = w.board.host_frame_count();
        w.click_widget(w.enable());
        QVERIFY(w.enable()->isChecked());
        QCOMPARE(w.value(), QStringLiteral("Requested..."));
        QTRY_COMPARE_WITH_TIMEOUT(w.info(), QStringLiteral("Automatic Current Measurement."), timeout);
        QCOMPARE(w.modes_since(mark), QByteArray("\x02"));
        for (const char* name : {"label_current_info", "label_current", "radioButton_auto_current",
                                 "radioButton_manual_current", "checkBox_precise_measure"})
            QVERIFY2(w.widget<QWidget>(name)->isEnabled(), name);
        QVERIFY(!w.widget<QGroupBox>("groupBox_current_resistor")->isEnabled());
        QCOMPARE(w.measured(999), QStringLiteral("999.00 nA"));
        QCOMPARE(w.measured(1000), QStringLiteral("1.00 uA"));
        QCOMPARE(w.measured(999999999), QStringLiteral("1000.00 mA"));
        QCOMPARE(w.measured(1000000000), QStringLiteral("1000.00 mA"));

        mark = w.board.host_frame_count();
        w.click_widget(w.radio("radioButton_manual_current"));
        QVERIFY(w.widget<QGroupBox>("groupBox_current_resistor")->isEnabled());
        QCOMPARE(w.info(), QStringLiteral("Request to mA range measurement..."));
        QTRY_COMPARE_WITH_TIMEOUT(w.info(), QStringLiteral("Manual mA Current Measurement."), timeout);
        QCOMPARE(w.measured(1200), QStringLiteral("0.001 mA"));

        w.click_widget(w.radio("radioButton_ua_current"));
        QCOMPARE(status_text(*w.window),
                 QStringLiteral("Warning: uA range measurement will cause some problems for sensors with mA range "
                                "current usage"));
        QTRY_COMPARE_WITH_TIMEOUT(w.info(), QStringLiteral("Manual uA Current Measurement."), timeout);
        QVERIFY(w.radio("radioButton_ua_current")->isChecked());
        QCOMPARE(w.measured(1200), QStringLiteral("1.200 uA"));

        // Precise: the same range with the board left alone by the configuration views.
        w.click_widget(w.precise());
        QCOMPARE(w.info(), QStringLiteral("Request to precise measurement..."));
        QVERIFY(!w.widget<QWidget>("tabWidget_conf_reg")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(w.info(), QStringLiteral("Manual uA Current Measurement."), timeout);
        w.click_widget(w.radio("radioButton_ma_current"));
        w.click_widget(w.radio("radioButton_auto_current"));
        w.click_widget(w.precise());
        QVERIFY(w.widget<QWidget>("tabWidget_conf_reg")->isEnabled());
        // manual mA, value, uA, value, precise uA, precise mA, precise automatic, automatic.
        QTRY_COMPARE_WITH_TIMEOUT(w.modes_since(mark), QByteArray("\x03\x00\x04\x00\x07\x06\x05\x02", 8), timeout);
    }

    // A running measurement: the board's readings of the sensor's current reach the label in
    // every mode, in the mode's unit, without being asked for; stopped, they end.
    void readings_of_a_running_measurement()
    {
        CurrentWindow w;
        w.board.current().set_report_period(500);
        QVERIFY(w.connect(3));
        w.click_widget(w.enable());
        QTRY_COMPARE_WITH_TIMEOUT(w.info(), QStringLiteral("Automatic Current Measurement."), timeout);
        const auto reads = [&w](const QString& unit, double low, double high) {
            return QTest::qWaitFor(
                [&] {
                    const QString text = w.value();
                    bool number = false;
                    const double value = text.section(QLatin1Char(' '), 0, 0).toDouble(&number);
                    return number && text.endsWith(unit) && value >= low && value <= high;
                },
                timeout);
        };
        // About 850 uA.
        QVERIFY2(reads(QStringLiteral(" uA"), 840, 860), qPrintable(w.value()));
        w.click_widget(w.radio("radioButton_manual_current"));
        w.click_widget(w.radio("radioButton_ma_current"));
        QTRY_COMPARE_WITH_TIMEOUT(w.info(), QStringLiteral("Manual mA Current Measurement."), timeout);
        QVERIFY2(reads(QStringLiteral(" mA"), 0.840, 0.860), qPrintable(w.value()));
        w.click_widget(w.radio("radioButton_ua_current"));
        QTRY_COMPARE_WITH_TIMEOUT(w.info(), QStringLiteral("Manual uA Current Measurement."), timeout);
        QVERIFY2(reads(QStringLiteral(" uA"), 840, 860), qPrintable(w.value()));

        w.click_widget(w.enable());
        QCOMPARE(w.value(), QStringLiteral("Disabled"));
        QTRY_COMPARE_WITH_TIMEOUT(w.board.current().mode(), uint8_t(1), timeout);
        // What was on its way when the board stopped has arrived.
        QVERIFY(window_test::earlier_messages_taken(*w.window->txb, timeout));
        int readings = 0;
        QObject::connect(w.window->txb, &QTXB::current_status, w.window.get(),
                         [&readings](CurrentState state, uint32_t) { readings += state == CurrentState::Value; });
        QTest::qWait(1200);
        QCOMPARE(readings, 0);
    }

    // Unchecking the enable box stops the measurement and leaves precise measurement.
    void disable_during_precise_measurement()
    {
        CurrentWindow w;
        QVERIFY(w.connect(3));
        const int mark = w.board.host_frame_count();
        w.click_widget(w.enable());
        w.click_widget(w.precise());
        QVERIFY(!w.widget<QWidget>("tabWidget_conf_reg")->isEnabled());
        w.click_widget(w.enable());
        QCOMPARE(w.info(), QStringLiteral("Request to stop current measurement..."));
        QCOMPARE(w.value(), QStringLiteral("Disabled"));
        QVERIFY(!w.precise()->isChecked());
        QVERIFY(w.widget<QWidget>("tabWidget_conf_reg")->isEnabled());
        for (const char* name : {"label_current_info", "label_current", "radioButton_auto_current",
                                 "radioButton_manual_current", "checkBox_precise_measure", "groupBox_current_resistor"})
            QVERIFY2(!w.widget<QWidget>(name)->isEnabled(), name);
        // Stopped, and not restarted by leaving precise measurement.
        QTRY_COMPARE_WITH_TIMEOUT(w.modes_since(mark), QByteArray("\x02\x05\x01"), timeout);
        QCOMPARE(w.measured(5), QStringLiteral("Disabled"));
        // The refresh's state request (mode 0) is all that followed.
        QVERIFY(!w.enable()->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(w.modes_since(mark), QByteArray("\x02\x05\x01\x00", 4), timeout);
        // A value while the box is unchecked is ignored.
        emit w.window->txb->current_status(CurrentState::Value, 5);
        QCOMPARE(w.value(), QStringLiteral("Disabled"));
    }

    // The board's states: 1 unchecks only the enable box; the others check their buttons and
    // the enable box without sending anything; above 7 nothing.
    void board_states_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("checked");
        QTest::newRow("disabled") << 1 << "Current Measurement Disabled." << "";
        QTest::newRow("automatic") << 2 << "Automatic Current Measurement." << "ea";
        QTest::newRow("manual mA") << 3 << "Manual mA Current Measurement." << "emM";
        QTest::newRow("manual uA") << 4 << "Manual uA Current Measurement." << "emU";
        QTest::newRow("precise automatic") << 5 << "Automatic Current Measurement." << "ea";
        QTest::newRow("precise mA") << 6 << "Manual mA Current Measurement." << "emM";
        QTest::newRow("precise uA") << 7 << "Manual uA Current Measurement." << "emU";
        QTest::newRow("unknown") << 8 << "Requested..." << "unchanged";
    }
    void board_states()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QString, checked);
        CurrentWindow w;
        QVERIFY(w.connect(3));
        w.click_widget(w.enable());
        QTRY_COMPARE_WITH_TIMEOUT(w.info(), QStringLiteral("Automatic Current Measurement."), timeout);
        w.widget<QLabel>("label_current_info")->setText(QStringLiteral("Requested..."));
        const int mark = w.board.host_frame_count();
        QSignalSpy status(w.window->txb, &QTXB::current_status);
        QByteArray reply(1, char(state));
        EmuFrame::append_u32(reply, 0);
        w.board.send('c', 0xCA, reply);
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), timeout);
        QCOMPARE(w.info(), text);
        QCOMPARE(w.modes_since(mark), QByteArray());
        QVERIFY(!w.precise()->isChecked());
        if (checked == QLatin1String("unchanged")) {
            QVERIFY(w.enable()->isChecked());
            return;
        }
        QCOMPARE(w.enable()->isChecked(), checked.contains(QLatin1Char('e')));
        if (state == 1) {
            // The other controls stay as they were.
            QVERIFY(w.radio("radioButton_auto_current")->isEnabled());
            QVERIFY(w.precise()->isEnabled());
            return;
        }
        QCOMPARE(w.radio("radioButton_auto_current")->isChecked(), checked.contains(QLatin1Char('a')));
        QCOMPARE(w.radio("radioButton_manual_current")->isChecked(), checked.contains(QLatin1Char('m')));
        if (checked.contains(QLatin1Char('M')))
            QVERIFY(w.radio("radioButton_ma_current")->isChecked());
        if (checked.contains(QLatin1Char('U')))
            QVERIFY(w.radio("radioButton_ua_current")->isChecked());
    }
};

QTEST_MAIN(TestCurrentWindow)
#include "tst_current_window.moc"
