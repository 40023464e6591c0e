// The configuration tree of real family objects in the real window: its rows, what each choice
// sends to the board, the decimation edit, the power modes and the re-sync from the sensor.
#include <QtTest>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "QChartViewWithScrollBar.h"
#include "SensorWindow.h"

using config_test::SensorWindow;

namespace {

// The slot behind each combo name, to read a row's setting.
int slot_of(const QString& name)
{
    static const QMap<QString, int> slot_numbers = {
        {"Power", QSensors::slot_operating_mode},   {"Accel_Range", QSensors::slot_accel_range},
        {"Gyro_Range", QSensors::slot_gyro_range},  {"Self_Test", QSensors::slot_self_test},
        {"Angular_Accel_Range", QSensors::slot_angular_accel_range},
        {"Sample_Rate", QSensors::slot_sample_rate}, {"Data_Rate", QSensors::slot_data_rate},
        {"Data_Type", QSensors::slot_data_type},    {"Data_Bits", QSensors::slot_data_bits},
        {"Temp", QSensors::slot_temperature},       {"Filter_High", QSensors::slot_high_pass_filter},
        {"Filter_High_Path", QSensors::slot_high_pass_filter_path},
        {"Filter_Low", QSensors::slot_low_pass_filter}, {"Filter_FIR", QSensors::slot_fir_filter},
        {"Filter_Type", QSensors::slot_filter_type},
    };
    return slot_numbers.value(name, -1);
}

bool is_commit(const EmuFrame& frame)
{
    return frame.cmd == 'S' && frame.sub == 'O';
}

// A register write the board receives: 'S','W' with an address and a value (8 or 16 bits).
bool writes_register(const QList<EmuFrame>& frames, uint16_t address)
{
    for (const EmuFrame& frame : frames) {
        if (frame.cmd != 'S' || frame.sub != 'W' || frame.payload.isEmpty())
            continue;
        const uint16_t written = frame.payload.size() >= 4
            ? uint16_t(uint8_t(frame.payload[0]) | uint8_t(frame.payload[1]) << 8)
            : uint8_t(frame.payload[0]);
        if (written == address)
            return true;
    }
    return false;
}

// One letter per combo row: e enabled, d disabled.
QString enabled_states(const MainWindow& w)
{
    QString text;
    for (const QComboBox* combo : w.config_combos)
        text += combo->isEnabled() ? 'e' : 'd';
    return text;
}

QString describe(const QList<EmuFrame>& frames)
{
    return QString::fromLatin1(window_test::described(frames).join(" / "));
}

} // namespace

class TestConfigTree : public QObject
{
    Q_OBJECT

private slots:
    void rows_of_each_family_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("decimation_max");  // -1: no decimation row

        QTest::newRow("TVA6xx(D)") << "TVA6xx(D)" << "TVA685"
                                   << QStringList{"Power", "Accel_Range", "Self_Test", "Sample_Rate"} << -1;
        QTest::newRow("TVI73x") << "TVI73x" << "TVI736_1Q"
                                << QStringList{"Accel_Range", "Gyro_Range", "Data_Rate", "Data_Type", "Data_Bits",
                                               "Filter_FIR"}
                                << 1999;
        QTest::newRow("TVI460") << "TVI460" << "TVI460_1R"
                                << QStringList{"Accel_Range", "Gyro_Range", "Self_Test", "Data_Rate", "Data_Type",
                                               "Data_Bits"}
                                << 7999;
        QTest::newRow("TVG37x analog") << "TVG37x" << "TVG371"
                                       << QStringList{"Gyro_Range", "Self_Test", "Sample_Rate", "Filter_Type"} << -1;
        QTest::newRow("TVA73x(D)") << "TVA73x(D)" << "TVA732"
                                   << QStringList{"Power", "Accel_Range", "Self_Test", "Sample_Rate", "Data_Rate"} << -1;
        QTest::newRow("TVA80x") << "TVA80x" << "TVA806"
                                << QStringList{"Power", "Accel_Range", "Self_Test", "Sample_Rate", "Data_Rate",
                                               "Filter_High", "Filter_High_Path", "Filter_Low"}
                                << -1;
        // A model the family does not list keeps its two ranges active with no options: they get
        // no row, and every title still names the combo beside it.
        QTest::newRow("TVI73x unlisted model") << "TVI73x" << "TVI739_X" << QStringList{"Data_Rate", "Filter_FIR"}
                                               << 1999;
    }
    void rows_of_each_family()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(QStringList, names);
        QFETCH(int, decimation_max);
        SensorWindow bench;
        QVERIFY(bench.detect(family, {model}));
        MainWindow& w = *bench.window;
        QVERIFY(bench.txb().config_tree_ready);
        const QSensors& sensor = bench.sensor();

        QCOMPARE(w.config_combos.size(), names.size());
        QCOMPARE(bench.rows(), names.size() + (decimation_max >= 0 ? 1 : 0));
        for (int row = 0; row < names.size(); ++row) {
            QCOMPARE(int(w.config_combo_index.value(names[row], 255)), row);
            const QSensors::Setting_t& setting = sensor.settings[slot_of(names[row])];
            auto* combo = qobject_cast<QComboBox*>(bench.value_widget(row));
            QVERIFY2(combo == w.config_combos[row], qPrintable(names[row]));
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            QCOMPARE(items, setting.options);
            QCOMPARE(combo->currentIndex(), 0);
            const QString title = names[row] == "Filter_Type" ? "(ADC) Filter Type" : setting.title;
            QCOMPARE(bench.title(row), title);
        }
        if (decimation_max < 0) {
            QVERIFY(w.config_line_edits.isEmpty());
            return;
        }
        QCOMPARE(sensor.decimation_max, decimation_max);
        QCOMPARE(bench.title(names.size()), QStringLiteral("Decimating Rate"));
        QLineEdit* edit = bench.decimation();
        QVERIFY(edit && bench.value_widget(names.size()) == edit);
        QCOMPARE(edit->toolTip(), QStringLiteral("Decimation rate (decimal value)"));
        QCOMPARE(edit->text(), QString::number(sensor.decimation));
    }

    // What each choice sends: the setters end with the commit frame, the rate combos and the
    // two chart-only ranges send none.
    void choices_send_their_setting_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("measurement");  // Power option to choose first, -1 none
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expect");  // 0 nothing at all, 1 frames ending with 'S','O', 2 no 'S','O'

        QTest::newRow("Power") << "TVA6xx(D)" << "TVA685" << -1 << "Power" << 1 << 1;
        QTest::newRow("Accel_Range") << "TVA6xx(D)" << "TVA685" << 1 << "Accel_Range" << 2 << 1;
        QTest::newRow("Self_Test") << "TVA6xx(D)" << "TVA685" << 1 << "Self_Test" << 1 << 1;
        QTest::newRow("Sample_Rate") << "TVA6xx(D)" << "TVA685" << 1 << "Sample_Rate" << 3 << 2;
        QTest::newRow("Data_Type") << "TVI73x" << "TVI736_1Q" << -1 << "Data_Type" << 1 << 1;
        QTest::newRow("Data_Bits") << "TVI73x" << "TVI736_1Q" << -1 << "Data_Bits" << 1 << 1;
        QTest::newRow("Filter_FIR") << "TVI73x" << "TVI736_1Q" << -1 << "Filter_FIR" << 3 << 1;
        QTest::newRow("Data_Rate") << "TVI73x" << "TVI736_1Q" << -1 << "Data_Rate" << 0 << 2;
        // Mend: in a tree without the two range rows every combo still sets its own setting.
        QTest::newRow("unlisted TVI73x Filter_FIR") << "TVI73x" << "TVI739_X" << -1 << "Filter_FIR" << 3 << 1;
        QTest::newRow("TVI460 Self_Test") << "TVI460" << "TVI460_1R" << -1 << "Self_Test" << 1 << 1;
        QTest::newRow("Filter_Type") << "TVG37x" << "TVG371" << -1 << "Filter_Type" << 1 << 1;
        QTest::newRow("analog Self_Test") << "TVG37x" << "TVG371" << -1 << "Self_Test" << 2 << 1;
        QTest::newRow("analog Sample_Rate") << "TVG37x" << "TVG371" << -1 << "Sample_Rate" << 2 << 2;
        QTest::newRow("Gyro_Range") << "TVGx5x" << "TVG157" << 1 << "Gyro_Range" << 2 << 0;
        QTest::newRow("Temp") << "TVGx5x" << "TVG157" << 1 << "Temp" << 1 << 1;
        QTest::newRow("Angular_Accel_Range") << "TVR410" << "TVR410" << -1 << "Angular_Accel_Range" << 0 << 0;
        QTest::newRow("TVA73x(D) Data_Rate") << "TVA73x(D)" << "TVA732" << -1 << "Data_Rate" << 4 << 2;
        QTest::newRow("Filter_High") << "TVA80x" << "TVA806" << 10 << "Filter_High" << 2 << 1;
        QTest::newRow("Filter_High_Path") << "TVA80x" << "TVA806" << 10 << "Filter_High_Path" << 1 << 1;
        QTest::newRow("Filter_Low") << "TVA80x" << "TVA806" << 10 << "Filter_Low" << 3 << 1;
    }
    void choices_send_their_setting()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(int, measurement);
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(int, expect);
        SensorWindow bench;
        QVERIFY(bench.detect(family, {model}));
        if (measurement >= 0) {
            QVERIFY(bench.pick("Power", measurement));
            bench.take_sent();
        }
        QComboBox* combo = bench.combo(qPrintable(name));
        QVERIFY(combo && combo->isEnabled());
        QVERIFY(SensorWindow::pick(combo, index));
        const QList<EmuFrame> frames = bench.take_sent();
        const int slot = slot_of(name);
        switch (expect) {
        case 0:
            QVERIFY2(frames.isEmpty(), qPrintable(describe(frames)));
            break;
        case 1:
            QVERIFY2(!frames.isEmpty() && is_commit(frames.last()), qPrintable(describe(frames)));
            QCOMPARE(std::count_if(frames.cbegin(), frames.cend(), is_commit), 1);
            // The board reports the filter type back; the other setters keep the choice.
            if (name != "Filter_Type")
                QCOMPARE(int(bench.sensor().settings[slot].index), index);
            break;
        case 2:
            QVERIFY2(std::none_of(frames.cbegin(), frames.cend(), is_commit), qPrintable(describe(frames)));
            QCOMPARE(int(bench.sensor().settings[slot].index), index);
            break;
        }
        if (name == "Filter_Type")
            QCOMPARE(frames.first(), window_test::frame('S', 'F', QByteArray(1, char(index))));
        if (name == "Data_Bits")
            QCOMPARE(int(bench.sensor().data_bits), 32);
    }

    // A chosen rate is the setting's option at once: the next tick's re-sync (every tick for an
    // analog family, before any block at the new rate has come) and a re-sync from register
    // values leave the combo on it.
    void chosen_rate_survives_the_next_tick_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("measurement");  // Power option to choose first, -1 none
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("analog Sample_Rate") << "TVG37x" << "TVG371" << -1 << "Sample_Rate" << 2;
        QTest::newRow("Sample_Rate") << "TVA6xx(D)" << "TVA685" << 1 << "Sample_Rate" << 3;
        QTest::newRow("Data_Rate") << "TVA73x(D)" << "TVA732" << -1 << "Data_Rate" << 4;
    }
    void chosen_rate_survives_the_next_tick()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(int, measurement);
        QFETCH(QString, name);
        QFETCH(int, index);
        SensorWindow bench;
        QVERIFY(bench.detect(family, {model}));
        if (measurement >= 0)
            QVERIFY(bench.pick("Power", measurement));
        QComboBox* combo = bench.combo(qPrintable(name));
        QVERIFY(combo && combo->isEnabled());
        QVERIFY(SensorWindow::pick(combo, index));
        bench.window->ui_timer_tick();
        QCOMPARE(combo->currentIndex(), index);
        bench.window->sync_config_tree();
        QCOMPARE(combo->currentIndex(), index);
        QCOMPARE(int(bench.sensor().settings[slot_of(name)].index), index);
    }

    // The chart-only ranges take the record's scale and limits, and in full range mode the
    // real-time ranges follow.
    void gyro_range_changes_only_the_scale()
    {
        SensorWindow bench;
        QVERIFY(bench.detect("TVGx5x", {"TVG157"}));
        QVERIFY(bench.pick("Power", 1));
        bench.child<QRadioButton>("radioButton_full")->click();
        QCOMPARE(bench.window->range_mode, 1);
        bench.take_sent();
        QVERIFY(bench.pick("Gyro_Range", 3));
        QVERIFY(bench.take_sent().isEmpty());
        const QSensors::Range_t& range = *bench.sensor().accel_ranges[3];
        QCOMPARE(bench.sensor().gyro_scale, range.gyro_scale);
        QCOMPARE(bench.sensor().gyro_max, range.gyro_max);
        auto* view = bench.window->findChild<QChartViewWithScrollBar*>("chartView_rt_gyro");
        QCOMPARE(view->y_axis.max(), range.gyro_max);
    }

    // A range choice is sent, and the samples still on their way keep the scale of before: the
    // scale and the full ranges follow the board's answer, in the unit shown (g per LSB here).
    void accel_range_follows_the_answer_in_g()
    {
        SensorWindow bench;
        QVERIFY(bench.detect("TVA6xx(D)", {"TVA685"}));
        QVERIFY(bench.report_values({{0x2C, 0x0A}, {0x2D, 0x00}, {0x31, 0x00}}));
        QVERIFY(bench.pick("Power", 1));
        bench.child<QRadioButton>("radioButton_g")->click();
        QVERIFY(!bench.txb().accel_in_ms2);
        bench.child<QRadioButton>("radioButton_full")->click();
        auto* view = bench.window->findChild<QChartViewWithScrollBar*>("chartView_rt_accel");
        const double scale = bench.sensor().accel_scale;
        bench.take_sent();
        QVERIFY(bench.pick("Accel_Range", 2));
        QVERIFY(writes_register(bench.take_sent(), 0x31));
        QCOMPARE(bench.sensor().accel_scale, scale);
        QCOMPARE(view->y_axis.max(), 2.0);

        QVERIFY(bench.report_values({{0x31, 0x02}}));
        QCOMPARE(bench.sensor().accel_scale, bench.sensor().accel_ranges[2]->accel_scale / 9.78);
        QCOMPARE(bench.sensor().accel_max, 8.0);
        QCOMPARE(view->y_axis.max(), 8.0);
        QCOMPARE(bench.combo("Accel_Range")->currentIndex(), 2);
    }

    // Mend: a range option without a record changes no scale, sends nothing, and a refused
    // choice in g mode does not divide the scale a second time; nor does a re-sync read one.
    void range_without_record()
    {
        SensorWindow bench;
        QVERIFY(bench.detect("TVA6xx(D)", {"TVA685"}));
        QVERIFY(bench.pick("Power", 1));
        bench.child<QRadioButton>("radioButton_g")->click();
        QSensors& sensor = bench.sensor();
        delete sensor.accel_ranges[1];
        sensor.accel_ranges[1] = nullptr;
        // Options 2 and 3 lie past the list.
        qDeleteAll(sensor.accel_ranges.mid(2));
        sensor.accel_ranges.remove(2, 2);
        const double scale = sensor.accel_scale;
        const double max = sensor.accel_max;
        bench.take_sent();
        for (int index : {1, 2, 3}) {
            QVERIFY(bench.pick("Accel_Range", index));
            QCOMPARE(sensor.accel_scale, scale);
            QCOMPARE(sensor.accel_max, max);
        }
        QVERIFY(bench.take_sent().isEmpty());
        sensor.settings[QSensors::slot_accel_range].index = 3;
        bench.combo("Accel_Range")->setCurrentIndex(0);
        bench.window->sync_config_tree();
        QCOMPARE(bench.combo("Accel_Range")->currentIndex(), 3);
        QCOMPARE(sensor.accel_scale, scale);
        // Nor does the board showing such a range.
        QVERIFY(bench.report_values({{0x31, 0x01}}));
        QCOMPARE(sensor.accel_scale, scale);
        QCOMPARE(sensor.accel_max, max);
    }

    void decimation_entry_data()
    {
        QTest::addColumn<QString>("typed");  // empty: focus in and out without typing
        QTest::addColumn<bool>("warning");
        QTest::addColumn<int>("applied");  // -1: the sensor keeps its decimation

        QTest::newRow("above the range") << "2500" << true << -1;
        QTest::newRow("in range") << "10" << false << 10;
        QTest::newRow("not a number") << "abc" << false << 0;
        QTest::newRow("negative") << "-3" << true << -1;
        QTest::newRow("no typing") << "" << false << -1;
    }
    void decimation_entry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, warning);
        QFETCH(int, applied);
        SensorWindow bench;
        QVERIFY(bench.detect("TVI73x", {"TVI736_1Q"}));
        MainWindow& w = *bench.window;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSensors& sensor = bench.sensor();
        sensor.decimation = 5;
        QLineEdit* edit = bench.decimation();
        edit->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        if (!typed.isEmpty()) {
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        bench.child<QTreeView>("treeView_config")->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!edit->hasFocus());

        const QList<EmuFrame> frames = bench.take_sent();
        QCOMPARE(bench.user.boxes.size(), std::size_t(warning ? 1 : 0));
        if (warning) {
            QCOMPARE(bench.user.boxes[0].icon, QMessageBox::Warning);
            QCOMPARE(bench.user.boxes[0].title, QStringLiteral("Wrong decimating rate"));
            QCOMPARE(bench.user.boxes[0].text,
                     QStringLiteral("Enter a valid decimating rate.\nyou can Enter an number between 0 and 1999."));
            QCOMPARE(edit->text(), typed);
        }
        QCOMPARE(sensor.decimation, applied < 0 ? 5 : applied);
        // The decimation register (16-bit, address 100) is written, and nothing is committed.
        QCOMPARE(writes_register(frames, 100), applied >= 0);
        QVERIFY(std::none_of(frames.cbegin(), frames.cend(), is_commit));
        QVERIFY(!w.decimation_edited);
    }

    // The power tables, chosen by the user with the Power combo.
    void power_modes_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("enabled");  // one letter per combo row: e enabled, d disabled
        QTest::addColumn<int>("drdy");         // -1: unchanged from before

        // Power, Accel_Range, Self_Test, Sample_Rate, Data_Rate
        QTest::newRow("TVA73x Measurement") << "TVA73x(D)" << "TVA732" << 0 << "eeede" << 1;
        QTest::newRow("TVA73x Standby") << "TVA73x(D)" << "TVA732" << 1 << "edddd" << 0;
        QTest::newRow("TVA73x Temperature OFF") << "TVA73x(D)" << "TVA732" << 2 << "eeede" << 1;
        QTest::newRow("TVA73x DRDY OFF") << "TVA73x(D)" << "TVA732" << 3 << "eeeed" << 0;
        QTest::newRow("TVA73x Temperature & DRDY OFF") << "TVA73x(D)" << "TVA732" << 4 << "eeeed" << 0;
        // Power, Accel_Range, Self_Test, Sample_Rate, Data_Rate, Filter_High, _Path, Filter_Low
        QTest::newRow("TVA80x Standby") << "TVA80x" << "TVA806" << 0 << "eddddddd" << -1;
        QTest::newRow("TVA80x Heart Sound") << "TVA80x" << "TVA806" << 1 << "eeeedeee" << 0;
        QTest::newRow("TVA80x Ultra Low Power") << "TVA80x" << "TVA806" << 2 << "eeeedeee" << 0;
        QTest::newRow("TVA80x Low Power") << "TVA80x" << "TVA806" << 4 << "eeedeeee" << 1;
        QTest::newRow("TVA80x High Performance") << "TVA80x" << "TVA806" << 10 << "eeedeeee" << 1;
        // Standby, Measurement
        QTest::newRow("TVA6xx(D) Standby") << "TVA6xx(D)" << "TVA685" << 0 << "eddd" << -1;
        QTest::newRow("TVA6xx(D) Measurement") << "TVA6xx(D)" << "TVA685" << 1 << "eeee" << -1;
    }
    void power_modes()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(int, mode);
        QFETCH(QString, enabled);
        QFETCH(int, drdy);
        SensorWindow bench;
        QVERIFY(bench.detect(family, {model}));
        MainWindow& w = *bench.window;
        // From a mode other than the one under test, so that the choice changes something.
        const int other = mode == 1 ? 0 : 1;
        QVERIFY(bench.pick("Power", other));
        const bool before = !bench.txb().drdy_rate_in_use;
        bench.txb().drdy_rate_in_use = before;
        QVERIFY(bench.pick("Power", mode));
        QCOMPARE(enabled_states(w), enabled);
        QCOMPARE(int(bench.txb().drdy_rate_in_use), drdy < 0 ? int(before) : drdy);

        if (family != "TVA80x") {
            QVERIFY(!w.power_mode_hidden_axes[0] && !w.power_mode_hidden_axes[1]);
            return;
        }
        auto* tabs = bench.child<QTabWidget>("tabWidget_charts");
        QCOMPARE(tabs->isTabEnabled(4), mode >= 2);
        if (mode == 0)
            return;
        const bool heart_sound = mode == 1;
        QCOMPARE(w.power_mode_hidden_axes[0], heart_sound);
        QCOMPARE(w.power_mode_hidden_axes[1], heart_sound);
        QVERIFY(!w.power_mode_hidden_axes[2]);
        auto* view = w.findChild<QChartViewWithScrollBar*>("chartView_rt_accel");
        for (int axis : {0, 1}) {
            QCOMPARE(view->chart()->series().contains(view->series[std::size_t(axis)].get()), !heart_sound);
            QCOMPARE(view->check_boxes[axis]->isHidden(), heart_sound);
        }
        QVERIFY(view->chart()->series().contains(view->series[2].get()));
    }

    // Mend: a TVA73x(D) part the family does not list has no range records and no Accel_Range
    // row; the power table finds its combos by name.
    void power_table_of_a_model_without_ranges()
    {
        SensorWindow bench;
        QVERIFY(bench.detect("TVA73x(D)", {"TVA732", "TVA7ZZ"}));
        QVERIFY(SensorWindow::pick(bench.child<QComboBox>("comboBox_sensor"), 1));
        MainWindow& w = *bench.window;
        QVERIFY(bench.sensor().accel_ranges.isEmpty());
        QCOMPARE(w.config_combos.size(), 4);
        QVERIFY(!bench.combo("Accel_Range"));
        const auto shown = [&w] { return enabled_states(w); };
        // Power, Self_Test, Sample_Rate, Data_Rate
        QCOMPARE(shown(), QStringLiteral("eede"));
        QVERIFY(bench.pick("Power", 3));
        QCOMPARE(shown(), QStringLiteral("eeed"));
        QVERIFY(bench.pick("Power", 1));
        QCOMPARE(shown(), QStringLiteral("eddd"));
    }

    // Mend: axes that a TVA80x in "Heart Sound" hid are not hidden for the next sensor.
    void next_sensor_draws_the_axes_a_power_mode_hid()
    {
        SensorWindow bench;
        MainWindow& w = *bench.window;
        QVERIFY(bench.detect("TVA80x", {"TVA806"}));
        QVERIFY(bench.pick("Power", 1));
        QVERIFY(w.power_mode_hidden_axes[0] && w.power_mode_hidden_axes[1]);

        QVERIFY(bench.detect("TVA6xx(D)", {"TVA685"}));
        QVERIFY(!w.power_mode_hidden_axes[0] && !w.power_mode_hidden_axes[1]);
        for (const char* name : {"checkBox_AX", "checkBox_AY", "checkBox_AZ"})
            bench.child<QCheckBox>(name)->setChecked(true);
        auto* start = bench.child<QPushButton>("pushButton_fv_sb");
        start->click();
        w.fv_time = {0.1, 0.2, 0.3};
        for (auto& axis : w.fv_accel)
            axis = {1, 2, 3};
        start->click();
        auto* view = w.findChild<QChartViewWithScrollBar*>("chartView_fv_accel");
        for (int axis = 0; axis < 3; ++axis) {
            QVERIFY(view->chart()->series().contains(view->series[std::size_t(axis)].get()));
            QCOMPARE(view->point_count(uint8_t(axis)), 3);
        }
    }

    // A re-sync moves the combos to the sensor's options and sends nothing; the range's scale
    // is the stream's, not the tick's.
    void resync_follows_the_sensor()
    {
        SensorWindow bench;
        QVERIFY(bench.detect("TVA6xx(D)", {"TVA685"}));
        MainWindow& w = *bench.window;
        QSensors& sensor = bench.sensor();
        const double scale = sensor.accel_scale;
        const double max = sensor.accel_max;
        QCOMPARE(w.config_combos[1]->isEnabled(), false);  // right after the build: standby
        sensor.settings[QSensors::slot_operating_mode].index = 1;
        sensor.settings[QSensors::slot_accel_range].index = 3;
        sensor.settings[QSensors::slot_self_test].index = 1;
        w.sync_config_tree();
        QCOMPARE(bench.combo("Power")->currentIndex(), 1);
        QCOMPARE(bench.combo("Accel_Range")->currentIndex(), 3);
        QCOMPARE(bench.combo("Self_Test")->currentIndex(), 1);
        for (QComboBox* combo : w.config_combos)
            QVERIFY(combo->isEnabled());
        QCOMPARE(sensor.accel_max, max);
        QCOMPARE(sensor.accel_scale, scale);
        // An option past the combo's list is not shown.
        sensor.settings[QSensors::slot_self_test].index = 9;
        w.sync_config_tree();
        QCOMPARE(bench.combo("Self_Test")->currentIndex(), 1);
        QVERIFY(bench.take_sent().isEmpty());
    }

    void resync_of_an_imu()
    {
        SensorWindow bench;
        QVERIFY(bench.detect("TVI73x", {"TVI736_1Q"}));
        MainWindow& w = *bench.window;
        QSensors& sensor = bench.sensor();
        QCOMPARE(int(sensor.data_bits), 16);
        sensor.settings[QSensors::slot_data_bits].index = 1;
        sensor.decimation = 42;
        w.sync_config_tree();
        QCOMPARE(int(sensor.data_bits), 32);
        QCOMPARE(bench.decimation()->text(), QStringLiteral("42"));
        auto* accel = w.findChild<QChartViewWithScrollBar*>("chartView_rt_accel");
        auto* gyro = w.findChild<QChartViewWithScrollBar*>("chartView_fv_gyro");
        QCOMPARE(accel->y_axis.titleText(), QStringLiteral("Acceleration (m/s2)"));
        QCOMPARE(gyro->y_axis.titleText(), QStringLiteral("Gyro (°/s)"));

        // Delta outputs: other titles, and no unit choice.
        w.show();
        sensor.settings[QSensors::slot_data_type].index = 1;
        w.sync_config_tree();
        QCOMPARE(bench.combo("Data_Type")->currentIndex(), 1);
        QCOMPARE(accel->y_axis.titleText(), QStringLiteral("Delta Velocity (m/s)"));
        QCOMPARE(gyro->y_axis.titleText(), QStringLiteral("Delta Angle (°)"));
        QVERIFY(bench.child<QGroupBox>("groupBox_accel")->isHidden());
        sensor.settings[QSensors::slot_data_type].index = 0;
        bench.txb().accel_in_ms2 = false;
        w.sync_config_tree();
        QCOMPARE(accel->y_axis.titleText(), QStringLiteral("Acceleration (g)"));
        QVERIFY(!bench.child<QGroupBox>("groupBox_accel")->isHidden());

        // The user's typing stays while the edit has the focus.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit* edit = bench.decimation();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, "77");
        sensor.decimation = 43;
        w.sync_config_tree();
        QCOMPARE(edit->text(), QStringLiteral("77"));
        QVERIFY(bench.take_sent().isEmpty());
    }
};

QTEST_MAIN(TestConfigTree)
#include "tst_config_tree.moc"
