// The window's 29 chart views as the constructor sets them up, the channel boxes they share, and
// what each clearing flag empties and what it leaves.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeView>

#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QTXB.h"
#include "TreeModel.h"

namespace {

// The x titles follow the kind of view: real-time, full and loaded-file charts take the time
// title, the FFT charts the frequency title and the Allan charts the tau title.
const QString time_title = QStringLiteral("Time (s)");
const QString frequency_title = QStringLiteral("Frequency (Hz)");
// The first character lies outside the 16-bit range, so it takes two UTF-16 units in the QString.
// The source has to be compiled as UTF-8 for the comparison with the window's title to hold.
const QString tau_title = QStringLiteral("𝜏 scale");

// Reads the names from the view's own `series` container, not from the QChart. This matters
// because a freshly built window has its series in the container while the chart itself still
// shows none.
QStringList names_of(const QChartViewWithScrollBar* view)
{
    QStringList names;
    for (const auto& line : view->series)
        names << line->name();
    return names;
}

} // namespace

// Three tests on a real MainWindow that no board is connected to. The first checks each chart
// against a table row, the second toggles channel boxes and looks at which charts gain or lose a
// series, and the third fills the window's state by hand, calls clear_charts and compares what is
// left. They read and write the window's members directly, so renaming or retyping one of those
// members breaks this file at compile time.
class TestChartInstances : public QObject
{
    Q_OBJECT

private:
    // Owned per test: init() fills it and cleanup() empties it, so pointers taken from it must not
    // outlive the test function.
    std::unique_ptr<MainWindow> window;

    // Finds a chart by its object name, which is also the data tag in the chart table. A name that
    // matches nothing gives null, and the callers dereference the result without a check, so names
    // here must follow the form file.
    QChartViewWithScrollBar* view(const char* name)
    {
        return window->findChild<QChartViewWithScrollBar*>(QLatin1String(name));
    }

    QCheckBox* box(const char* name) { return window->findChild<QCheckBox*>(QLatin1String(name)); }

private slots:
    // Qt Test runs this before every test function and again before each data row, so a row starts
    // from the constructor's state and never sees what an earlier row changed.
    void init() { window = std::make_unique<MainWindow>(); }
    // Runs after a failed row too, so the window and the child objects it still owns are gone
    // before the next one is built.
    void cleanup() { window.reset(); }

    // One row per chart. The row's tag is the view's object name, which the test reads back to
    // derive the names of the scroll bars and the frame as well. The values must be streamed in
    // the order of the columns below, since Qt Test matches them by position and type.
    void every_chart_as_the_table_gives_it_data()
    {
        // Position in window->charts. The first three quantities take five places each, in the
        // order real time, full view, FFT, Allan, loaded file: the gyroscope starts at 10, so its
        // Allan chart is 10 + 3 = 13.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("series");
        QTest::addColumn<QString>("x_title");
        QTest::addColumn<QString>("y_title");
        QTest::addColumn<QString>("unit");
        // 1 makes the test zoom the logarithmic x axis, 0 the linear one. Only the Allan rows have
        // 1.
        QTest::addColumn<int>("x_type");
        // 2 goes with the interrupt charts: the test expects interrupt_chart to be true exactly
        // when this is 2.
        QTest::addColumn<int>("y_type");
        QTest::addColumn<QStringList>("boxes");
        // Whether the horizontal bar must appear once the x axis is zoomed in. It is false for the
        // real-time rows and for two of the Allan rows, but true for the Allan row of angular
        // acceleration, so it cannot be derived from the kind of view.
        QTest::addColumn<bool>("scroll");
        QTest::addColumn<QList<QColor>>("pens");  // empty: the theme's
        // True for the magnetometer and magnetometer temperature rows, whose background must be
        // the colour 255, 255, 240; the other rows must have a different one.
        QTest::addColumn<bool>("cream");

        // The order counts in these lists: entry i of the series, of the boxes and of the pens all
        // belong to the same channel, so AY, checkBox_AY and the second colour of `accel` go
        // together.
        const QStringList a{"AX", "AY", "AZ"};
        const QStringList aa{"AAX", "AAY", "AAZ"};
        const QStringList g{"GX", "GY", "GZ"};
        const QStringList m{"MX", "MY", "MZ", "MN"};
        const QStringList boxes_a{"checkBox_AX", "checkBox_AY", "checkBox_AZ"};
        const QStringList boxes_aa{"checkBox_AAX", "checkBox_AAY", "checkBox_AAZ"};
        const QStringList boxes_g{"checkBox_GX", "checkBox_GY", "checkBox_GZ"};
        const QStringList boxes_m{"checkBox_MX", "checkBox_MY", "checkBox_MZ", "checkBox_MN"};
        const QList<QColor> accel{QColor(14, 158, 226), QColor(152, 204, 72), QColor(248, 167, 0)};
        const QList<QColor> gyro{QColor(100, 80, 230), QColor(251, 128, 114), QColor(28, 158, 119)};
        const QList<QColor> interrupts{QColor(200, 50, 100), QColor(50, 100, 200), QColor(50, 200, 100)};
        const QList<QColor> temperature{QColor(127, 127, 127)};
        const QList<QColor> adc{QColor(255, 0, 0)};
        const QList<QColor> magnet{QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(0, 255, 255)};
        const QList<QColor> magnet_temperature{QColor(255, 51, 196)};
        // Left empty on purpose: the pen loop of the test then runs zero times, and neither colour
        // nor width is checked for the angular acceleration charts.
        const QList<QColor> theme;
        const QString accel_title = QStringLiteral("Acceleration (m/s2)");
        const QString aa_title = QStringLiteral("Angular Acceleration (rad/s2)");
        const QString gyro_title = QStringLiteral("Gyro (°/s)");

        // Returns the QTestData by reference so that a row can be streamed in one expression.
        // Plain string literals streamed into it become QString values, which is why titles and
        // units need no wrapping.
        const auto row = [](const char* view) -> QTestData& { return QTest::newRow(view); };
        row("chartView_rt_accel") << 0 << "RealtimeView_Acceleration" << a << time_title << accel_title << "m/s2" << 0
                                  << 0 << boxes_a << false << accel << false;
        row("chartView_fv_accel") << 1 << "FullView_Acceleration" << a << time_title << accel_title << "m/s2" << 0 << 0
                                  << boxes_a << true << accel << false;
        row("chartView_da_accel") << 2 << "FFT_Acceleration" << a << frequency_title << accel_title << "m/s2" << 0 << 1
                                  << boxes_a << true << accel << false;
        row("chartView_av_accel") << 3 << "Allan_Variance_Acceleration" << a << tau_title << accel_title << "m/s2" << 1
                                  << 1 << boxes_a << false << accel << false;
        // Loaded-file rows name boxes of their own, with `load` in the name, where the live, FFT
        // and Allan views of a quantity share one set.
        row("chartView_load_accel") << 4 << "LoadedFile_Acceleration" << a << time_title << accel_title << "m/s2" << 0
                                    << 0 << QStringList{"checkBox_load_AX", "checkBox_load_AY", "checkBox_load_AZ"}
                                    << true << accel << false;
        row("chartView_rt_angular_accel") << 5 << "RealtimeView_AngularAcceleration" << aa << time_title << aa_title
                                          << "rad/s2" << 0 << 0 << boxes_aa << false << theme << false;
        row("chartView_fv_angular_accel") << 6 << "FullView_Angular_Acceleration" << aa << time_title << aa_title
                                          << "rad/s2" << 0 << 0 << boxes_aa << true << theme << false;
        row("chartView_da_angular_accel") << 7 << "FFT_Angular_Acceleration" << aa << frequency_title << aa_title
                                          << "rad/s2" << 0 << 1 << boxes_aa << true << theme << false;
        row("chartView_av_angular_accel") << 8 << "Allan_Variance_Angular_Acceleration" << aa << tau_title << aa_title
                                          << "rad/s2" << 1 << 1 << boxes_aa << true << theme << false;
        row("chartView_load_angular_accel") << 9 << "LoadedFile_Angular_Acceleration" << aa << time_title << aa_title
                                            << "rad/s2" << 0 << 0
                                            << QStringList{"checkBox_load_AAX", "checkBox_load_AAY", "checkBox_load_AAZ"}
                                            << true << theme << false;
        row("chartView_rt_gyro") << 10 << "RealtimeView_Gyroscope" << g << time_title << gyro_title << "°/s" << 0 << 0
                                 << boxes_g << false << gyro << false;
        row("chartView_fv_gyro") << 11 << "FullView_Gyroscope" << g << time_title << gyro_title << "°/s" << 0 << 0
                                 << boxes_g << true << gyro << false;
        row("chartView_da_gyro") << 12 << "FFT_Gyroscope" << g << frequency_title << gyro_title << "°/s" << 0 << 1
                                 << boxes_g << true << gyro << false;
        // Its own export name, so its files do not overwrite the acceleration chart's.
        row("chartView_av_gyro") << 13 << "Allan_Variance_Gyroscope" << g << tau_title << "Gyroscope (deg/s)"
                                 << "deg/s" << 1 << 1 << boxes_g << false << gyro << false;
        row("chartView_load_gyro") << 14 << "LoadedFile_Gyroscope" << g << time_title << gyro_title << "°/s" << 0 << 0
                                   << QStringList{"checkBox_load_GX", "checkBox_load_GY", "checkBox_load_GZ"} << true
                                   << gyro << false;
        // Interrupts have a full view and a loaded-file view only, so this group takes two places
        // and the temperature charts start at 17.
        row("chartView_fv_interrupts") << 15 << "FullView_Interrupts" << QStringList{"X", "Y", "Z"} << time_title
                                       << "Interrupts" << "" << 0 << 2
                                       << QStringList{"checkBox_I0", "checkBox_I1", "checkBox_I2"} << true << interrupts
                                       << false;
        row("chartView_load_interrupts") << 16 << "LoadedFile_Interrupts" << QStringList{"X", "Y", "Z"} << time_title
                                         << "Interrupts" << "" << 0 << 2
                                         << QStringList{"checkBox_load_I0", "checkBox_load_I1", "checkBox_load_I2"}
                                         << true << interrupts << false;
        row("chartView_rt_temp") << 17 << "RealtimeView_Temperature" << QStringList{"Temp"} << time_title << "Temp (°C)"
                                 << "°C" << 0 << 0 << QStringList{"checkBox_temp"} << false << temperature << false;
        row("chartView_fv_temp") << 18 << "FullView_Temperature" << QStringList{"Temp"} << time_title << "Temp (°C)"
                                 << "°C" << 0 << 0 << QStringList{"checkBox_temp"} << true << temperature << false;
        row("chartView_load_temp") << 19 << "LoadedFile_Temperature" << QStringList{"Temp"} << time_title
                                   << "Temp (°C)" << "°C" << 0 << 0 << QStringList{"checkBox_load_temp"} << true
                                   << temperature << false;
        row("chartView_rt_magnet") << 20 << "RealtimeView_Magnet" << m << time_title << "Magnet (gauss)" << "gauss" << 0
                                   << 0 << boxes_m << false << magnet << true;
        row("chartView_fv_magnet") << 21 << "FullView_Magnet" << m << time_title << "Magnet (gauss)" << "gauss" << 0
                                   << 0 << boxes_m << true << magnet << true;
        row("chartView_load_magnet") << 22 << "LoadedFile_Magnet" << m << time_title << "Magnet (gauss)" << "gauss"
                                     << 0 << 0
                                     << QStringList{"checkBox_load_MX", "checkBox_load_MY", "checkBox_load_MZ",
                                                    "checkBox_load_MN"}
                                     << true << magnet << true;
        row("chartView_rt_magnet_temp") << 23 << "RealtimeView_Magnet_Temperature" << QStringList{"MT"} << time_title
                                        << "Magnet Temp (°C)" << "°C" << 0 << 0 << QStringList{"checkBox_MT"} << false
                                        << magnet_temperature << true;
        row("chartView_fv_magnet_temp") << 24 << "FullView_Magnet_Temperature" << QStringList{"MT"} << time_title
                                        << "Magnet Temp (°C)" << "°C" << 0 << 0 << QStringList{"checkBox_MT"} << true
                                        << magnet_temperature << true;
        row("chartView_load_magnet_temp") << 25 << "LoadedFile_Magnet_Temperature" << QStringList{"MT"} << time_title
                                          << "Magnet Temp (°C)" << "°C" << 0 << 0 << QStringList{"checkBox_load_MT"}
                                          << true << magnet_temperature << true;
        row("chartView_rt_EADC") << 26 << "RealtimeView_EADC" << QStringList{"EADC"} << time_title
                                 << "External ADC (V)" << "Volt" << 0 << 0 << QStringList{"checkBox_EADC"} << false
                                 << adc << false;
        row("chartView_fv_EADC") << 27 << "FullView_EADC" << QStringList{"EADC"} << time_title << "External ADC (V)"
                                 << "Volt" << 0 << 0 << QStringList{"checkBox_EADC"} << true << adc << false;
        row("chartView_load_EADC") << 28 << "LoadedFile_EADC" << QStringList{"EADC"} << time_title
                                   << "External ADC (V)" << "Volt" << 0 << 0 << QStringList{"checkBox_load_EADC"}
                                   << true << adc << false;
    }

    void every_chart_as_the_table_gives_it()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QStringList, series);
        QFETCH(QString, x_title);
        QFETCH(QString, y_title);
        QFETCH(QString, unit);
        QFETCH(int, x_type);
        QFETCH(int, y_type);
        QFETCH(QStringList, boxes);
        QFETCH(bool, scroll);
        QFETCH(QList<QColor>, pens);
        QFETCH(bool, cream);

        // Must come before the indexing below: a failed QCOMPARE leaves the function, so a shorter
        // list ends the row with a message instead of an access past its end.
        QCOMPARE(window->charts.size(), 29);
        QChartViewWithScrollBar* chart = window->charts[index];
        const QString view_name = QString::fromLatin1(QTest::currentDataTag());
        QCOMPARE(chart->objectName(), view_name);
        QCOMPARE(chart->name, name);
        QCOMPARE(names_of(chart), series);
        // The flag and the axis type are set separately in the chart, and this ties them together
        // for every row.
        QCOMPARE(chart->interrupt_chart, y_type == 2);
        // The titles are checked on all the axes a chart owns, not just on the one its type
        // selects, so the axis that is not in use must carry the same title.
        QCOMPARE(chart->x_axis.titleText(), x_title);
        QCOMPARE(chart->x_log_axis.titleText(), x_title);
        QCOMPARE(chart->y_axis.titleText(), y_title);
        QCOMPARE(chart->y_log_axis.titleText(), y_title);
        QCOMPARE(chart->y_category_axis.titleText(), y_title);
        QCOMPARE(chart->unit, unit);
        QCOMPARE(chart->x_axis_type, x_type);
        QCOMPARE(chart->y_axis_type, y_type);
        // A box that was not found is recorded as an empty name, so the comparison fails and
        // prints the list where a dereference would crash.
        QStringList bound;
        for (const QCheckBox* b : chart->check_boxes)
            bound << (b ? b->objectName() : QString());
        QCOMPARE(bound, boxes);
        QCOMPARE(chart->horizontal_bar->objectName(), QStringLiteral("horizontalScrollBar_") + view_name);
        QCOMPARE(chart->vertical_bar->objectName(), QStringLiteral("verticalScrollBar_") + view_name);
        QCOMPARE(chart->frame->objectName(), QStringLiteral("groupBox_") + view_name);
        // Relies on the series check above: it has already proved that the chart has as many
        // series as the row names, so series[i] exists for each pen listed.
        for (int i = 0; i < pens.size(); ++i) {
            QCOMPARE(chart->series[i]->pen().color(), pens[i]);
            QCOMPARE(chart->series[i]->pen().width(), 2);
        }
        QCOMPARE(chart->chart()->backgroundBrush().color() == QColor(255, 255, 240), cream);
        QVERIFY(chart->chart()->series().isEmpty());  // series come on with the sensor's channels

        // Live bars from the start only where the table says so: a zoomed axis shows its bar.
        chart->full_x_min = x_type == 1 ? 1 : 0;
        // With a full range of 0 to 10000, or 1 to 10000 on a logarithmic axis, which cannot hold
        // zero, the 10 to 100 set below is only a part of it and counts as zoomed.
        chart->full_x_max = 10000;
        // The range goes to the axis the row's type selects, since that is the one whose change
        // has to reach the scroll bar.
        if (x_type == 1)
            chart->x_log_axis.setRange(10, 100);
        else
            chart->x_axis.setRange(10, 100);
        // isHidden() and not isVisible(): the window is never shown here, so isVisible() would be
        // false for every bar, while isHidden() tells whether the bar itself was hidden.
        QCOMPARE(!chart->horizontal_bar->isHidden(), scroll);
    }

    // Follows one box through its whole cycle: switched on it must add its own series to every
    // view it serves, leave the loaded-file view and the neighbouring channel alone, and switched
    // off it must take the series away again.
    void channel_boxes_move_their_series_on_every_chart_they_serve()
    {
        // Asks the QChart whether it holds the series the view owns. The view keeps the object
        // either way; only its membership in the chart changes.
        const auto on_chart = [](QChartViewWithScrollBar* chart, int index) {
            return chart->chart()->series().contains(chart->series[index].get());
        };
        const struct
        {
            const char* box;
            QList<const char*> views;
            const char* other;  // a view of the same quantity on its own boxes
        } cases[] = {
            {"checkBox_AX", {"chartView_rt_accel", "chartView_fv_accel", "chartView_da_accel", "chartView_av_accel"},
             "chartView_load_accel"},
            {"checkBox_GX", {"chartView_rt_gyro", "chartView_fv_gyro", "chartView_da_gyro", "chartView_av_gyro"},
             "chartView_load_gyro"},
        };
        for (const auto& c : cases) {
            QCheckBox* b = box(c.box);
            QVERIFY(b->isChecked());
            // The box starts checked while the charts are still empty, and setChecked(true) on a
            // checked box emits no signal. Going off and on again produces the change that puts
            // the series on the charts.
            b->setChecked(false);
            b->setChecked(true);
            for (const char* name : c.views)
                QVERIFY2(on_chart(view(name), 0), name);
            QVERIFY(!on_chart(view(c.other), 0));
            // Series 1 belongs to the next channel, AY or GY, whose box has not been toggled, so
            // it must still be absent.
            for (const char* name : c.views)
                QVERIFY2(!on_chart(view(name), 1), name);
            b->setChecked(false);
            for (const char* name : c.views)
                QVERIFY2(!on_chart(view(name), 0), name);
        }
    }

    // The flags are bits, and a row's letters are the sum of its bits: 5 is 1 + 4 and gives "RD",
    // 143 is 128 + 15 and gives "RFDLS". The bits 32 and 64 must clear nothing.
    void clearing_flags_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("cleared");  // R real time, F full view, D data analysis,
                                               // L loaded file, M magnetometer, S sensor config
        QTest::newRow("0") << 0 << "";
        QTest::newRow("32") << 32 << "";
        QTest::newRow("64") << 64 << "";
        QTest::newRow("1") << 1 << "R";
        QTest::newRow("2") << 2 << "F";
        QTest::newRow("4") << 4 << "D";
        QTest::newRow("5") << 5 << "RD";
        QTest::newRow("8") << 8 << "L";
        QTest::newRow("15") << 15 << "RFDL";
        QTest::newRow("16") << 16 << "M";
        QTest::newRow("128") << 128 << "S";
        QTest::newRow("143") << 143 << "RFDLS";
        QTest::newRow("255") << 255 << "RFDLMS";
    }

    // Sets every piece of state to something clearing would visibly change, calls clear_charts
    // once, then checks each piece both ways: emptied if its letter is in the row, untouched if it
    // is not. State added to clear_charts needs a filled value before the call and a check after
    // it.
    void clearing_flags()
    {
        QFETCH(int, flags);
        QFETCH(QString, cleared);

        // Every chart with points, its series on the chart and a held callout; both boards
        // with samples; the sensor's views in a state that SensorConfig undoes.
        for (QChartViewWithScrollBar* chart : window->charts) {
            // The points have positive coordinates, so they also fit the charts with logarithmic
            // axes.
            for (int i = 0; i < chart->series_count; ++i) {
                chart->set_points(uint8_t(i), {{1, 1}, {2, 2}});
                chart->show_series(uint8_t(i));
            }
            // The callout sits on the last point of the first series. It has to be shown before it
            // can be held, and only the held ones are counted after the clearing.
            chart->show_callout({2, 2}, true, chart->series[0]->name());
            chart->hold_callout();
        }
        // The live board and the loaded file's board get identical samples, so a flag that empties
        // the wrong one of the two shows up.
        for (QTXB* board : {window->txb, window->file_txb}) {
            board->time_series = {1, 2};
            board->interrupt_time_series = {1, 2};
            for (int i = 0; i < 3; ++i) {
                board->accel_series[i] = {1, 2};
                board->gyro_series[i] = {1, 2};
                board->magnet_series[i] = {1, 2};
                board->interrupt_series[i] = {0, 1};
            }
            board->magnet_time_series = {1, 2};
            board->magnet_temperature_series = {1, 2};
        }
        window->fv_time = {1, 2};
        // From here on each value differs from what the sensor clearing leaves behind, 5 against 0
        // or false against true, so a reset that did not happen cannot pass for one that did.
        window->last_shown_time = 5;
        window->pending_samples = 7;
        window->txb->sensor_state = Sensor_Detect_Status::Detected;
        window->txb->accel_in_ms2 = false;
        window->txb->register_map_locked = true;
        window->txb->parser.good_frames = 9;
        window->register_map_built = true;
        window->findChild<QRadioButton*>(QStringLiteral("radioButton_g"))->setChecked(true);
        auto* write_map = window->findChild<QPushButton*>(QStringLiteral("pushButton_write_register_map"));
        write_map->setEnabled(true);
        // The QPointer turns null when the combo is deleted, which is how the test sees the
        // deletion. The window is its parent and frees it in the rows that keep it.
        QPointer<QComboBox> combo = new QComboBox(window.get());
        window->config_combos.append(combo);
        QPointer<TreeModel> old_config = window->config_model;
        // The window gets its new model before the previous one is deleted, so config_model never
        // points at a dead object. One tab-separated line makes one row, which the row count after
        // the clearing relies on.
        window->config_model = new TreeModel({"Config", "Value"}, QStringLiteral("Range\t2g"), window.get());
        delete old_config;
        // From here the pointer follows the model just installed, so a null later means that
        // clear_charts deleted this one.
        old_config = window->config_model;

        window->clear_charts(flags);

        // Expects a whole group to be emptied, points and held callouts alike, or to keep both.
        // With flags 5 the codes R and D expect true and F and L false. A failed QCOMPARE leaves
        // only the lambda: the row is marked failed, and the remaining groups are still checked.
        const auto group_cleared = [&](QList<const char*> names, QChar code) {
            const bool expect = cleared.contains(code);
            for (const char* name : names) {
                QChartViewWithScrollBar* chart = view(name);
                QCOMPARE(chart->all_series_empty(), expect);
                QCOMPARE(chart->held_callouts.isEmpty(), expect);
            }
        };
        // The magnetometer charts lose their points with their view's flag, here R. The M flag
        // works on them differently and is checked further down.
        group_cleared({"chartView_rt_accel", "chartView_rt_angular_accel", "chartView_rt_gyro", "chartView_rt_temp",
                       "chartView_rt_magnet", "chartView_rt_magnet_temp", "chartView_rt_EADC"},
                      QLatin1Char('R'));
        group_cleared({"chartView_fv_accel", "chartView_fv_angular_accel", "chartView_fv_gyro",
                       "chartView_fv_interrupts", "chartView_fv_temp", "chartView_fv_EADC", "chartView_fv_magnet",
                       "chartView_fv_magnet_temp"},
                      QLatin1Char('F'));
        group_cleared({"chartView_da_accel", "chartView_da_angular_accel", "chartView_da_gyro"}, QLatin1Char('D'));
        group_cleared({"chartView_load_accel", "chartView_load_angular_accel", "chartView_load_gyro",
                       "chartView_load_interrupts", "chartView_load_temp", "chartView_load_EADC",
                       "chartView_load_magnet", "chartView_load_magnet_temp"},
                      QLatin1Char('L'));
        // No row contains '-', so the Allan charts are expected to keep points and callouts for
        // every flag value, 255 included.
        group_cleared({"chartView_av_accel", "chartView_av_angular_accel", "chartView_av_gyro"}, QLatin1Char('-'));
        QCOMPARE(window->fv_time.size(), 2);  // the buffers stay

        const bool realtime = cleared.contains(QLatin1Char('R'));
        QCOMPARE(window->txb->time_series.isEmpty(), realtime);
        // The third axis is looked at, so a loop over the axes that stops too early is noticed.
        QCOMPARE(window->txb->accel_series[2].isEmpty(), realtime);
        QCOMPARE(window->txb->magnet_time_series.isEmpty(), realtime);
        QCOMPARE(window->txb->magnet_temperature_series.isEmpty(), realtime);
        QCOMPARE(window->txb->interrupt_time_series.size(), 2);  // the tick empties those
        // Two flags reset this one: R, and S even when it comes alone, as in the row 128.
        QCOMPARE(window->last_shown_time == 0, realtime || cleared.contains(QLatin1Char('S')));

        const bool loaded = cleared.contains(QLatin1Char('L'));
        QCOMPARE(window->file_txb->time_series.isEmpty(), loaded);
        // Unlike the live board, the file's board loses its interrupt samples together with the
        // others.
        QCOMPARE(window->file_txb->interrupt_time_series.isEmpty(), loaded);
        QCOMPARE(window->file_txb->interrupt_series[1].isEmpty(), loaded);
        QCOMPARE(window->file_txb->magnet_series[0].isEmpty(), loaded);

        // Magnetometer: the series leave the charts, their points stay unless cleared.
        const bool magnet = cleared.contains(QLatin1Char('M'));
        for (const char* name : {"chartView_rt_magnet", "chartView_fv_magnet", "chartView_load_magnet",
                                 "chartView_rt_magnet_temp", "chartView_fv_magnet_temp",
                                 "chartView_load_magnet_temp"}) {
            QChartViewWithScrollBar* chart = view(name);
            QCOMPARE(chart->chart()->series().isEmpty(), magnet);
        }
        // Only the row 16 gets here, since 255 clears the real-time points as well. Series 3 is
        // MN, the last of the four, and must still hold its two points although it has left the
        // chart.
        if (magnet && !realtime)
            QCOMPARE(view("chartView_rt_magnet")->point_count(3), 2);

        const bool sensor = cleared.contains(QLatin1Char('S'));
        QCOMPARE(window->config_combos.isEmpty(), sensor);
        // The test runs no event loop between the call and this check, so the combo has to be
        // deleted within clear_charts; a deletion merely posted for later would leave the pointer
        // set.
        QCOMPARE(combo.isNull(), sensor);
        QCOMPARE(old_config.isNull(), sensor);
        // The model is replaced, not left null: after a sensor clearing there is a new one without
        // rows, otherwise the one with the single "Range" row.
        QCOMPARE(window->config_model->rowCount(), sensor ? 0 : 1);
        auto* tree = window->findChild<QTreeView*>(QStringLiteral("treeView_config"));
        auto* reg_tree = window->findChild<QTreeView*>(QStringLiteral("treeView_reg_map"));
        if (sensor) {
            // Both trees must be moved to the window's current models, because the model the
            // configuration tree might have shown before has been deleted.
            QCOMPARE(tree->model(), window->config_model);
            QCOMPARE(reg_tree->model(), window->reg_map_model);
            QCOMPARE(window->config_model->columnCount(), 1);
        }
        QCOMPARE(window->txb->sensor_state == Sensor_Detect_Status::Unknown, sensor);
        // Set to false before the call, so true can only come from the clearing, which goes back
        // to m/s2. The radio button must follow, or the window would show a unit the board object
        // does not use.
        QCOMPARE(window->txb->accel_in_ms2, sensor);
        QCOMPARE(window->findChild<QRadioButton*>(QStringLiteral("radioButton_ms2"))->isChecked(), sensor);
        QCOMPARE(window->txb->register_map_locked, !sensor);
        QCOMPARE(!write_map->testAttribute(Qt::WA_ForceDisabled), !sensor);  // its own flag: its page may be disabled
        QCOMPARE(window->register_map_built, !sensor);
        QCOMPARE(window->txb->parser.good_frames == 0, sensor);
        QCOMPARE(window->pending_samples == 0, sensor);
        // The channel series leave the charts; the Allan-variance and magnetometer charts keep
        // theirs.
        for (const char* name : {"chartView_rt_accel", "chartView_da_gyro", "chartView_load_interrupts",
                                 "chartView_fv_EADC", "chartView_load_temp"})
            QCOMPARE(view(name)->chart()->series().isEmpty(), sensor);
        // Holds for every row: no flag takes the Allan series off their charts, just as none
        // empties their points.
        QVERIFY(!view("chartView_av_gyro")->chart()->series().isEmpty());
        if (!magnet)
            QVERIFY(!view("chartView_rt_magnet")->chart()->series().isEmpty());
    }
};

// Supplies main() with the QApplication that the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestChartInstances)
#include "tst_chart_instances.moc"
