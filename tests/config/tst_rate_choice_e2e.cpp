// The rate the user gives the sensor, in the configuration tree, by Write Map, from a loaded
// register file written with Write Map, or as an IMU's decimation, is the rate the window works
// with from where the board's stream shows it on, while the board no longer reports register
// values at its update rate and answers no write (a rate held in a register is then taken half
// a second of the stream past the write): the emulated sensor streams its 23 Hz bench vibration
// through the real serial port, and the spectra show it at 23 Hz on an axis that ends at half
// the rate, FFT and PSD alike; the recording's status line names the rate.
// Each rate is analysed once the blocks of the new rate are the only ones left to buffer, as a
// user waits for them (the rate of a TVA80x, and of a TVA73x(D) on its board timer, only the
// sample blocks' rate code tells). A switch of the display computes the last stretch again at
// the rate it was taken at, whatever rate has been chosen since. The view rates offered follow
// the stream's rate, from the connection on.
// A TVA806 streams on the clock its power mode picks, and its tree offers that clock's rate.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "../app/BoardWindow.h"
#include "EmuLiveSensor.h"
#include "EmuMotion.h"
#include "EmuRegisterFileService.h"
#include "EmuRegisterService.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "EmulatedSensorWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "RegisterFileLine.h"
#include "RegisterMapWindow.h"
#include "SensorWindow.h"
#include "TreeModel.h"
#include "WindowTabs.h"

namespace {

constexpr int timeout_ms = config_test::EmulatedSensorWindow::timeout_ms;
// Tree: the "(MCU-Timer) Sample Rate (Hz)" option of the rate; DataRate: the TVA80x
// "(MCU-I2S) Data Rate (Hz)" option of the data rate that gives it in Low Power.
enum class Path { Tree, DataRate, WriteMap, RegisterFile, Decimation };

// A TVA80x in Low Power samples a quarter of its I2S data rate.
constexpr int low_power_factor = 4;

// The TVA6xx(D) option of "(MCU-Timer) Sample Rate (Hz)" for a rate ("3200" is option 0, "100"
// option 5); the rate register's bits 0-3 hold 15 - option.
int rate_option(double hz)
{
    return int(std::lround(5 - std::log2(hz / 100)));
}

// The option of a combo whose text is the rate; -1 when there is none.
int option_of(const QComboBox* combo, double hz)
{
    return combo ? combo->findText(QString::number(hz)) : -1;
}

// The IMU's rate: 2000 Hz over the decimation plus one.
int decimation_for(double hz)
{
    return int(std::lround(2000 / hz)) - 1;
}

// A choice in the configuration tree: the option of a combo, and the rate the board then
// streams at.
struct Choice
{
    QString combo;
    QString option;
    double hz = 0;
};

struct Bench : config_test::EmulatedSensorWindow
{
    using EmulatedSensorWindow::EmulatedSensorWindow;

    // The IMU starts at 100 Hz too.
    bool connect(int power, const QString& rate_combo)
    {
        return EmulatedSensorWindow::connect(power, rate_combo, [this] {
            return !board.register_file().value(100) ||
                   board.register_file().set_value(100, uint16_t(decimation_for(100)));
        });
    }

    // The tree's rows of the two rates as the user reads them: the title, the option shown,
    // and whether the row is greyed.
    QString rate_rows()
    {
        QStringList rows;
        for (const QString& name : {QStringLiteral("Sample_Rate"), QStringLiteral("Data_Rate")}) {
            const QComboBox* combo = window->config_combo(name);
            if (!combo || !window->config_combo_index.contains(name)) {
                rows << name + QStringLiteral(" missing");
                continue;
            }
            const QModelIndex title = window->config_model->index(window->config_combo_index.value(name), 0);
            rows << title.data().toString() + QStringLiteral(": ") + combo->currentText() +
                        (combo->isEnabled() ? QString() : QStringLiteral(" (greyed)"));
        }
        return rows.join(QLatin1String(" | "));
    }

    // The register that holds the rate, and its value for a rate: the TVA6xx(D) rate code, or
    // the TVA73x(D) output-rate field, the rate's index in the family's list.
    QLatin1String rate_register() const
    {
        return family == QLatin1String("TVA73x(D)") ? QLatin1String("FILTER") : QLatin1String("RATE");
    }
    int rate_field(double hz)
    {
        if (family == QLatin1String("TVA73x(D)"))
            return int(txb().sensor->rate_texts.indexOf(QString::number(hz)));
        return 15 - rate_option(hz);
    }

    int map_row(QLatin1String name)
    {
        for (int row = 0; row < window->reg_map_model->rowCount(); ++row) {
            if (window->reg_map_model->index(row, 1).data().toString().trimmed() == name)
                return row;
        }
        return -1;
    }

    // A register file of the map as it shows, with the rate register holding `code`.
    QString register_file_with_rate(uint8_t code)
    {
        TreeModel* map = window->reg_map_model;
        QByteArray text = RegisterFileLine::sensor_line(family, model);
        for (int row = 0; row < map->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 5; ++column)
                cells << map->index(row, column).data().toString();
            if (cells[1].trimmed() == rate_register())
                cells[2] = QString::asprintf("0x%02X", code);
            text += RegisterFileLine::register_line(cells);
        }
        const QString path = folder.filePath(QStringLiteral("rate.klrc"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return QString();
        return path;
    }

    bool choose_rate(Path path, double hz)
    {
        const int field = rate_field(hz);
        if (field < 0)
            return false;
        const auto code = uint8_t(field);
        auto* pages = child<QTabWidget>("tabWidget_conf_reg");
        switch (path) {
        case Path::Tree: {
            pages->setCurrentIndex(conf_reg_tab_config);
            QComboBox* combo = window->config_combo(QStringLiteral("Sample_Rate"));
            return config_test::SensorWindow::pick(combo, option_of(combo, hz));
        }
        case Path::DataRate: {
            pages->setCurrentIndex(conf_reg_tab_config);
            QComboBox* combo = window->config_combo(QStringLiteral("Data_Rate"));
            return config_test::SensorWindow::pick(combo, option_of(combo, hz * low_power_factor));
        }
        case Path::WriteMap: {
            pages->setCurrentIndex(conf_reg_tab_map);
            const int row = map_row(rate_register());
            if (row < 0)
                return false;
            click("pushButton_lock");
            if (!register_test::type_into(child<QTreeView>("treeView_reg_map"), window->reg_map_model->index(row, 2),
                                          QString::asprintf("0x%02X", code)))
                return false;
            click("pushButton_write_register_map");
            return true;
        }
        case Path::Decimation: {
            pages->setCurrentIndex(conf_reg_tab_config);
            QLineEdit* edit = window->config_line_edits.value(0);
            if (!edit)
                return false;
            window->activateWindow();
            edit->setFocus(Qt::MouseFocusReason);
            if (!QTest::qWaitFor([&] { return edit->hasFocus(); }, timeout_ms))
                return false;
            edit->selectAll();
            QTest::keyClicks(edit, QString::number(decimation_for(hz)));
            QTest::keyClick(edit, Qt::Key_Return);
            child<QTreeView>("treeView_config")->setFocus(Qt::TabFocusReason);
            return QTest::qWaitFor([&] { return !edit->hasFocus(); }, timeout_ms);
        }
        case Path::RegisterFile:
            pages->setCurrentIndex(conf_reg_tab_map);
            user.chosen_file = register_file_with_rate(code);
            click("pushButton_load_registery");
            if (user.boxes.empty() || user.boxes.back().icon != QMessageBox::Information)
                return false;
            click("pushButton_write_register_map");
            return true;
        }
        return false;
    }

    // The rate the window's samples come at, by their board times: the samples of the blocks
    // that came over a second or more of them.
    double measured_rate()
    {
        const uint64_t first = txb().sample_arrivals;
        const double from = txb().last_time;
        if (!QTest::qWaitFor([&] { return txb().last_time >= from + 1.0; }, timeout_ms))
            return 0;
        return double(txb().sample_arrivals - first) / (txb().last_time - from);
    }

    // The view-rate list as the user sees it: its entries, disabled ones marked, the one
    // selected, and the rate the charts are drawn at.
    QString view_rates()
    {
        const auto* combo = child<QComboBox>("comboBox_pps");
        QStringList entries;
        for (int row = 0; row < combo->count(); ++row)
            entries << combo->itemText(row) + (enabled_view_rate(row) ? QString() : QStringLiteral(" (disabled)"));
        return entries.join(QLatin1String(", ")) + QStringLiteral(" | selected ") + combo->currentText() +
               QStringLiteral(" | drawn ") + QString::number(txb().view_rate);
    }
    // The same as it must be for a stream of `hz`: every rate of the family up to it, and the
    // first the charts can draw selected and drawn.
    QString view_rates_for(double hz)
    {
        const auto* combo = child<QComboBox>("comboBox_pps");
        QStringList entries;
        QString selected;
        for (const QString& text : txb().sensor->rate_texts) {
            if (text.toDouble() > hz)
                continue;
            const bool enabled = enabled_view_rate(combo->findText(text));
            entries << text + (enabled ? QString() : QStringLiteral(" (disabled)"));
            if (enabled && selected.isEmpty())
                selected = text;
        }
        return entries.join(QLatin1String(", ")) + QStringLiteral(" | selected ") + selected +
               QStringLiteral(" | drawn ") + QString::number(selected.toDouble());
    }
    bool enabled_view_rate(int row)
    {
        const auto* items = qobject_cast<const QStandardItemModel*>(child<QComboBox>("comboBox_pps")->model());
        const QStandardItem* item = items && row >= 0 ? items->item(row) : nullptr;
        return item && item->isEnabled();
    }

    // Buffers a stretch of data analysis by hand and waits for its spectra. The stretch is
    // stopped once the buffer holds the seconds, not once they have arrived: a busy window
    // takes a backlog of blocks in one go, and the buffer gets them at its next tick.
    bool analyse(double seconds)
    {
        child<QTabWidget>("tabWidget_charts")->setCurrentIndex(charts_tab_data_analysis);
        click("pushButton_da_sb");
        if (window->da_state != BufferingState::Buffering)
            return false;
        const double from = window->da_start_time;
        const QList<double>& buffered = window->da_time;
        if (!QTest::qWaitFor([&] { return !buffered.isEmpty() && buffered.last() > from + seconds; }, timeout_ms))
            return false;
        click("pushButton_da_sb");
        return QTest::qWaitFor([&] { return window->da_state == BufferingState::Idle; }, timeout_ms);
    }

    // The display mode; a switch computes the buffered stretch again in it.
    bool show_as(const char* mode)
    {
        click(mode);
        return QTest::qWaitFor([&] { return window->da_state == BufferingState::Idle; }, timeout_ms);
    }

    // The frequency of the highest point of the z spectrum, which carries the vibration.
    double peak_frequency()
    {
        const QList<QPointF> points = child<QChartViewWithScrollBar>("chartView_da_accel")->all_points(2);
        QPointF peak(-1, -1);
        for (const QPointF& point : points) {
            if (point.y() > peak.y())
                peak = point;
        }
        return peak.x();
    }
    double axis_end() { return child<QChartViewWithScrollBar>("chartView_da_accel")->full_x_max; }

    // The status line a recording starts with; the recording is stopped again.
    QString recording_text()
    {
        click("pushButton_start");
        const QString text = window_test::status_text(*window);
        if (!txb().recording)
            return QStringLiteral("no recording: ") + text;
        click("pushButton_stop");
        return text;
    }

};

} // namespace

class TestRateChoiceE2e : public QObject
{
    Q_OBJECT

private slots:
    void spectra_follow_the_chosen_rate_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        // The operating mode picked first, where the sensor has one (option index).
        QTest::addColumn<int>("power");
        QTest::addColumn<Path>("path");
        QTest::addColumn<QList<double>>("rates");
        // The recording's status line: %1 the rate, %2 the decimation plus one, %3 the data
        // rate of a TVA80x in Low Power.
        QTest::addColumn<QString>("recording");
        const QList<double> rates{200, 400, 100};
        const QString sample_rate = QStringLiteral("Recording with %1 Hz sample rate...");
        const int measurement = 1;
        QTest::newRow("configuration tree") << QStringLiteral("TVA6xx(D)") << QStringLiteral("TVA685") << measurement
                                            << Path::Tree << rates << sample_rate;
        // Back at 100 Hz, the rate the board last reported: Write Map compares with what the
        // sensor holds, not with that report.
        QTest::newRow("Write Map") << QStringLiteral("TVA6xx(D)") << QStringLiteral("TVA685") << measurement
                                   << Path::WriteMap << rates << sample_rate;
        QTest::newRow("register file") << QStringLiteral("TVA6xx(D)") << QStringLiteral("TVA685") << measurement
                                       << Path::RegisterFile << rates << sample_rate;
        QTest::newRow("IMU decimation") << QStringLiteral("TVI81x") << QStringLiteral("TVI817_1Q") << -1
                                        << Path::Decimation << QList<double>{200, 100}
                                        << QStringLiteral("Recording with (2000 / %2) Hz data rate...");
        // The TVA80x starts at 1000 Hz. Ultra Low Power runs on the board timer, Low Power on the
        // I2S clock.
        const int ultra_low_power = 2;
        const int low_power = 4;
        QTest::newRow("TVA806 board timer") << QStringLiteral("TVA80x") << QStringLiteral("TVA806") << ultra_low_power
                                            << Path::Tree << QList<double>{2000, 250, 500} << sample_rate;
        QTest::newRow("TVA806 I2S data rate")
            << QStringLiteral("TVA80x") << QStringLiteral("TVA806") << low_power << Path::DataRate
            << QList<double>{2000, 4000} << QStringLiteral("Recording with %3 Hz data rate...");
        // The TVA73x(D) starts at 1000 Hz; with DRDY OFF its board timer paces the samples at
        // the option its output-rate field holds, which the map edits here.
        const int drdy_off = 3;
        QTest::newRow("TVA735 board timer, Write Map")
            << QStringLiteral("TVA73x(D)") << QStringLiteral("TVA735") << drdy_off << Path::WriteMap
            << QList<double>{250, 62.5, 500} << sample_rate;
    }

    void spectra_follow_the_chosen_rate()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(int, power);
        QFETCH(Path, path);
        QFETCH(QList<double>, rates);
        QFETCH(QString, recording);
        Bench bench(family, model);
        QVERIFY(bench.connect(power, path == Path::DataRate ? QStringLiteral("Data_Rate") : QStringLiteral("Sample_Rate")));
        QVERIFY(bench.user.boxes.empty());

        double taken = 0;  // the rate of the stretch analysed last
        for (const double hz : rates) {
            const QByteArray at = QByteArray::number(hz) + " Hz";
            bench.user.boxes.clear();
            QVERIFY2(bench.choose_rate(path, hz), at);
            QVERIFY2(bench.streaming_at(hz), at);
            // The board still reports no register values: the window goes by the stretch of
            // stream past the write, or by the blocks' rate code.
            QCOMPARE(bench.board.registers().update_rate(), 0);

            // Back from the density display, the last stretch is computed again, at the rate
            // it was taken at, not at the one chosen since.
            QVERIFY2(bench.show_as("radioButton_fft"), at);
            if (taken > 0) {
                const QByteArray again = at + ", the " + QByteArray::number(taken) + " Hz stretch again:";
                const double peak = bench.peak_frequency();
                QVERIFY2(std::abs(peak - EmuMotion::vibration_hz) < 1.0, again + " FFT peak at " + QByteArray::number(peak));
                const double end = bench.axis_end();
                QVERIFY2(end > taken / 2 * 0.98 && end <= taken / 2, again + " FFT axis ends at " + QByteArray::number(end));
            }
            QVERIFY2(bench.analyse(2.5), at);
            taken = hz;
            // Bins of about 0.4 to 0.8 Hz: the vibration is within a bin of its 23 Hz.
            const double fft_peak = bench.peak_frequency();
            QVERIFY2(std::abs(fft_peak - EmuMotion::vibration_hz) < 1.0, at + " FFT peak at " + QByteArray::number(fft_peak));
            const double fft_end = bench.axis_end();
            QVERIFY2(fft_end > hz / 2 * 0.98 && fft_end <= hz / 2, at + " FFT axis ends at " + QByteArray::number(fft_end));

            QVERIFY2(bench.show_as("radioButton_psd"), at);
            const double psd_peak = bench.peak_frequency();
            QVERIFY2(std::abs(psd_peak - EmuMotion::vibration_hz) < 1.0, at + " PSD peak at " + QByteArray::number(psd_peak));
            const double psd_end = bench.axis_end();
            QVERIFY2(psd_end > hz / 2 * 0.98 && psd_end <= hz / 2, at + " PSD axis ends at " + QByteArray::number(psd_end));

            // The number the arguments leave unused is not in the text.
            QCOMPARE(bench.recording_text(), QString(recording)
                                                 .replace(QStringLiteral("%1"), QString::number(hz))
                                                 .replace(QStringLiteral("%2"), QString::number(decimation_for(hz) + 1))
                                                 .replace(QStringLiteral("%3"), QString::number(hz * low_power_factor)));
            for (const auto& box : bench.user.boxes)
                QVERIFY2(box.icon == QMessageBox::Information, qPrintable(box.text));
        }
    }

    // Zoomed in on the amplitude spectrum of one rate, the user analyses again at a lower rate:
    // the new spectrum shows whole, and the horizontal scroll bar, which measures the axis
    // against the spectrum's range, has nothing to scroll.
    void new_analysis_resets_the_scroll_bar()
    {
        Bench bench(QStringLiteral("TVA6xx(D)"), QStringLiteral("TVA685"));
        const int measurement = 1;
        QVERIFY(bench.connect(measurement, QStringLiteral("Sample_Rate")));
        auto* chart = bench.child<QChartViewWithScrollBar>("chartView_da_accel");
        const QScrollBar* bar = chart->horizontal_bar;

        QVERIFY(bench.choose_rate(Path::Tree, 800));
        QVERIFY(bench.streaming_at(800));
        QVERIFY(bench.show_as("radioButton_fft"));
        QVERIFY(bench.analyse(2.5));
        QTest::keyClick(chart, Qt::Key_Plus);
        QVERIFY(bar->isVisible());

        QVERIFY(bench.choose_rate(Path::Tree, 100));
        QVERIFY(bench.streaming_at(100));
        QVERIFY(bench.analyse(2.5));
        const double end = bench.axis_end();
        QVERIFY2(end > 50 * 0.98 && end <= 50, QByteArray::number(end));
        QCOMPARE(chart->x_axis.min(), chart->full_x_min);
        QCOMPARE(chart->x_axis.max(), chart->full_x_max);
        QVERIFY2(!bar->isVisible(), qPrintable(QStringLiteral("the bar shows page %1 of %2 at %3")
                                                   .arg(bar->pageStep())
                                                   .arg(QChartViewWithScrollBar::bar_scale)
                                                   .arg(bar->value())));
    }

    // The view rates offered are the family's rates up to the one the stream runs at, whenever
    // that rate is set or derived, with the highest the charts can draw selected and drawn: a
    // rate combo greyed by the mode, an IMU's decimation, a TVA80x sampling a part of its I2S
    // rate are no guide to it.
    void view_rates_follow_the_stream_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("power");  // -1: the mode the sensor starts in
        QTest::addColumn<Path>("path");
        QTest::addColumn<QList<double>>("rates");  // chosen in turn after the connection
        const QString tva = QStringLiteral("TVA6xx(D)");
        const QString tva685 = QStringLiteral("TVA685");
        const QString imu = QStringLiteral("TVI81x");
        const QString tvi817 = QStringLiteral("TVI817_1Q");
        const QString tva80x = QStringLiteral("TVA80x");
        const QString tva806 = QStringLiteral("TVA806");
        // Both start at 100 Hz, in Standby where the sensor has modes.
        QTest::newRow("TVA685 at connection") << tva << tva685 << -1 << Path::Tree << QList<double>{};
        QTest::newRow("TVA685 in Measurement") << tva << tva685 << 1 << Path::Tree << QList<double>{};
        QTest::newRow("TVA685 Write Map in Standby") << tva << tva685 << -1 << Path::WriteMap << QList<double>{400};
        QTest::newRow("TVA685 register file in Standby")
            << tva << tva685 << -1 << Path::RegisterFile << QList<double>{400};
        QTest::newRow("IMU at connection") << imu << tvi817 << -1 << Path::Decimation << QList<double>{};
        QTest::newRow("IMU decimation") << imu << tvi817 << -1 << Path::Decimation << QList<double>{200};
        // 1000 Hz on the board timer from power-on; in Low Power a quarter of the I2S rate.
        QTest::newRow("TVA806 at connection") << tva80x << tva806 << -1 << Path::Tree << QList<double>{};
        QTest::newRow("TVA806 Low Power, I2S data rate") << tva80x << tva806 << 4 << Path::DataRate << QList<double>{4000};
    }

    void view_rates_follow_the_stream()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(int, power);
        QFETCH(Path, path);
        QFETCH(QList<double>, rates);
        Bench bench(family, model);
        QVERIFY(bench.connect(power, path == Path::DataRate ? QStringLiteral("Data_Rate") : QStringLiteral("Sample_Rate")));
        QTRY_COMPARE_WITH_TIMEOUT(bench.view_rates(), bench.view_rates_for(bench.live.sample_rate()), timeout_ms);
        for (const double hz : rates) {
            const QByteArray at = QByteArray::number(hz) + " Hz";
            QVERIFY2(bench.choose_rate(path, hz), at);
            QVERIFY2(bench.streaming_at(hz), at);
            QTRY_COMPARE_WITH_TIMEOUT(bench.view_rates(), bench.view_rates_for(hz), timeout_ms);
        }
        for (const auto& box : bench.user.boxes)
            QVERIFY2(box.icon == QMessageBox::Information, qPrintable(box.text));
    }

    // A TVA806 samples on its board timer at the family's 1000 Hz from power-on: the tree shows
    // that rate (greyed in Standby) once the map is in, and the spectra and recordings go by it.
    void tva806_tree_shows_the_stream_rate_at_connection()
    {
        Bench bench(QStringLiteral("TVA80x"), QStringLiteral("TVA806"));
        QVERIFY(bench.connect(-1, QStringLiteral("Sample_Rate")));
        const double measured = bench.measured_rate();
        QVERIFY2(std::abs(measured - 1000) < 10, QByteArray::number(measured));
        const QComboBox* rate = bench.window->config_combo(QStringLiteral("Sample_Rate"));
        QVERIFY(rate);
        QTRY_COMPARE_WITH_TIMEOUT(rate->currentText(), QStringLiteral("1000"), timeout_ms);
        QVERIFY(!rate->isEnabled());
        QCOMPARE(bench.txb().sensor->sample_rate, 1000.0);
        // The blocks carry the board timer's rate in Hz.
        QCOMPARE(bench.txb().last_rate_code, uint16_t(1000));
    }

    // A TVA806 samples on the clock its power mode runs on: the board timer in Standby, Heart
    // Sound, Ultra and Very Low Power; in the other modes the I2S clock, at its data rate in High
    // Performance, half of it in the reduced-bandwidth modes and a quarter in Low Power. The
    // emulated board's I2S clock starts at 8000 Hz. The tree offers the rate of that clock and
    // greys the other's, the blocks' board times step at it, and the view rates offered top at it.
    void tva806_tree_follows_the_clock_of_its_mode_data()
    {
        QTest::addColumn<QList<Choice>>("choices");  // in turn, from Standby after the connection
        QTest::addColumn<QString>("tree");           // the two rate rows at the end
        QTest::addColumn<double>("hz");              // the stream's rate by board times
        QTest::addColumn<QString>("top");            // the highest view rate offered
        const QString power = QStringLiteral("Power");
        const QString timer = QStringLiteral("Sample_Rate");
        const QString i2s = QStringLiteral("Data_Rate");
        const QString rows = QStringLiteral("(MCU-Timer) Sample Rate (Hz): %1 | (MCU-I2S) Data Rate (Hz): %2");
        const QString greyed = QStringLiteral(" (greyed)");
        const QString timer_1000 = QStringLiteral("1000") + greyed;
        QTest::newRow("High Performance") << QList<Choice>{{power, QStringLiteral("High Performance"), 8000}}
                                          << rows.arg(timer_1000, QStringLiteral("8000")) << 8000.0
                                          << QStringLiteral("8000");
        QTest::newRow("High Performance, 16000 Hz data rate")
            << QList<Choice>{{power, QStringLiteral("High Performance"), 8000}, {i2s, QStringLiteral("16000"), 16000}}
            << rows.arg(timer_1000, QStringLiteral("16000")) << 16000.0 << QStringLiteral("16000");
        QTest::newRow("HP & VLP") << QList<Choice>{{power, QStringLiteral("HP & VLP"), 8000}}
                                  << rows.arg(timer_1000, QStringLiteral("8000")) << 8000.0 << QStringLiteral("8000");
        QTest::newRow("RBW") << QList<Choice>{{power, QStringLiteral("RBW"), 4000}}
                             << rows.arg(timer_1000, QStringLiteral("8000")) << 4000.0 << QStringLiteral("4000");
        QTest::newRow("Low Power") << QList<Choice>{{power, QStringLiteral("Low Power"), 2000}}
                                   << rows.arg(timer_1000, QStringLiteral("8000")) << 2000.0 << QStringLiteral("2000");
        // Each clock keeps its rate while the other paces the samples.
        QTest::newRow("High Performance after a board-timer rate")
            << QList<Choice>{{power, QStringLiteral("Ultra Low Power"), 1000},
                             {timer, QStringLiteral("250"), 250},
                             {power, QStringLiteral("High Performance"), 8000}}
            << rows.arg(QStringLiteral("250") + greyed, QStringLiteral("8000")) << 8000.0 << QStringLiteral("8000");
        QTest::newRow("Ultra Low Power after a data rate")
            << QList<Choice>{{power, QStringLiteral("Low Power"), 2000},
                             {i2s, QStringLiteral("16000"), 4000},
                             {power, QStringLiteral("Ultra Low Power"), 1000}}
            << rows.arg(QStringLiteral("1000"), QStringLiteral("16000") + greyed) << 1000.0 << QStringLiteral("1000");
    }

    void tva806_tree_follows_the_clock_of_its_mode()
    {
        QFETCH(QList<Choice>, choices);
        QFETCH(QString, tree);
        QFETCH(double, hz);
        QFETCH(QString, top);
        Bench bench(QStringLiteral("TVA80x"), QStringLiteral("TVA806"));
        QVERIFY(bench.connect(-1, QStringLiteral("Sample_Rate")));
        for (const Choice& choice : choices) {
            const QByteArray at = (choice.combo + QLatin1Char(' ') + choice.option).toUtf8();
            QComboBox* combo = bench.window->config_combo(choice.combo);
            QVERIFY2(combo, at);
            const int option = combo->findText(choice.option);
            if (choice.combo == QLatin1String("Power")) {
                QVERIFY2(bench.choose_mode(option), at);
            } else {
                QVERIFY2(bench.combo_usable(choice.combo), at);
                QVERIFY2(config_test::SensorWindow::pick(combo, option), at);
            }
            QVERIFY2(bench.streaming_at(choice.hz),
                     at + ": the board streams at " + QByteArray::number(bench.live.sample_rate()) + " Hz");
        }
        QTRY_COMPARE_WITH_TIMEOUT(bench.rate_rows(), tree, timeout_ms);
        const double measured = bench.measured_rate();
        QVERIFY2(std::abs(measured - hz) < hz / 100, QByteArray::number(measured));
        QTRY_COMPARE_WITH_TIMEOUT(bench.txb().sensor->sample_rate, hz, timeout_ms);
        const auto* view_rates = bench.child<QComboBox>("comboBox_pps");
        QTRY_COMPARE_WITH_TIMEOUT(view_rates->itemText(0), top, timeout_ms);
        QCOMPARE(bench.view_rates(), bench.view_rates_for(hz));
        QVERIFY(bench.user.boxes.empty());
    }
};

QTEST_MAIN(TestRateChoiceE2e)
#include "tst_rate_choice_e2e.moc"
