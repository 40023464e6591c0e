// The chart display options on the real window: range modes, the acceleration unit's round trip,
// the view-rate combo against the chart width and the configuration tree's rate combos, the
// time scope and the channel boxes.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QStandardItemModel>

#include "LiveWindow.h"

using live_test::Channels;
using live_test::LiveWindow;

namespace {

struct Range
{
    double min;
    double max;
};

// Reads the limits from the axis the view is using: the logarithmic one when y_axis_type is 1, the
// linear one for every other value. A test that read a fixed axis could see limits that are not
// the ones on show.
Range y_range(const QChartViewWithScrollBar* view)
{
    return {view->y_axis_type == 1 ? view->y_log_axis.min() : view->y_axis.min(),
            view->y_axis_type == 1 ? view->y_log_axis.max() : view->y_axis.max()};
}

// The tolerance scales with b, the expected value, but never drops below 1e-12: for 250 it is
// 2.5e-10, for 0.5 it stays 1e-12. Without the lower bound an expected value of 0 would demand an
// exact match. A NaN on either side compares as not near.
bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(b));
}

// A sensor object whose rate operations say what they were asked.
class RateSensor : public QSensors
{
public:
    // Both overrides append to the same list, so a test can check the order between the two kinds
    // of call as well as the index each one received.
    void apply_sample_rate(uint8_t index) override { calls << QStringLiteral("sample %1").arg(index); }
    void apply_data_rate(uint8_t index) override { calls << QStringLiteral("data %1").arg(index); }
    QStringList calls;
};

} // namespace

// Each test function that needs a window builds its own LiveWindow, so no mode, unit or combo
// carries over from one to the next. Slots are called by name through the meta-object where a test
// needs an argument no button would give, or no signal at all.
class TestDisplayOptions : public QObject
{
    Q_OBJECT

private:
    // Gives the window the configuration tree's rate combos, showing these texts.
    static void add_rate_combos(MainWindow& w, const QString& sample_rate, const QString& data_rate,
                                bool sample_rate_enabled = true)
    {
        // Counts only the combos really created, so the stored index is the position in
        // config_combos. With a null sample rate and "2000" as data rate, Sample_Rate gets 255 and
        // Data_Rate gets 0. The list must be empty on entry, because counting starts at 0 again on
        // each call.
        int index = 0;
        for (const auto& [name, text] : {std::pair{"Sample_Rate", sample_rate}, std::pair{"Data_Rate", data_rate}}) {
            // A null string means that the tree has no such combo. An empty but non-null string
            // would still create one.
            if (text.isNull()) {
                w.config_combo_index[QLatin1String(name)] = 255;
                continue;
            }
            auto* combo = new QComboBox;  // the window deletes its configuration combos
            combo->addItem(text);
            w.config_combos.append(combo);
            w.config_combo_index[QLatin1String(name)] = uchar(index++);
        }
        // Sample_Rate is handled first in the loop, so when it exists it is the first combo in the
        // list. The check also keeps first() from being called on an empty list.
        if (!sample_rate.isNull())
            w.config_combos.first()->setEnabled(sample_rate_enabled);
    }

    // Folds text, order and enabled state into one list, so a single comparison covers all three:
    // a rate that cannot be chosen reads "1000 disabled".
    static QStringList entries(const QComboBox* combo)
    {
        QStringList list;
        // The enabled state belongs to the model's items and QComboBox has no accessor for it. The
        // cast holds as long as the combo keeps Qt's default item model.
        const auto* model = qobject_cast<const QStandardItemModel*>(combo->model());
        for (int i = 0; i < combo->count(); ++i) {
            const QStandardItem* item = model->item(i);
            list << combo->itemText(i) + (item->isEnabled() ? QString() : QStringLiteral(" disabled"));
        }
        return list;
    }

private slots:
    // Walks one window through full, manual and auto, then removes the sensor. The later steps
    // build on the state left by the earlier ones, so their order matters.
    void full_and_manual_ranges()
    {
        LiveWindow live;
        MainWindow& w = *live.window;
        live.txb().magnet_min = -8;
        live.txb().magnet_max = 8;
        auto* full = live.child<QRadioButton>("radioButton_full");
        // click() emits clicked(), as a user's press does; setChecked() would change the button
        // without that signal.
        full->click();
        QCOMPARE(w.range_mode, 1);
        // The acceleration limit of 2 g appears here in m/s2, as 2 * 9.78 = 19.56. The
        // magnetometer charts take the ±8 set on the box above.
        const QList<std::tuple<const char*, double, double>> full_ranges{
            {"chartView_rt_accel", -2 * 9.78, 2 * 9.78},    {"chartView_fv_accel", -2 * 9.78, 2 * 9.78},
            {"chartView_rt_angular_accel", -300, 300},     {"chartView_fv_angular_accel", -300, 300},
            {"chartView_rt_gyro", -250, 250},              {"chartView_fv_gyro", -250, 250},
            {"chartView_rt_temp", -40, 125},               {"chartView_fv_temp", -40, 125},
            {"chartView_rt_EADC", -40, 125},               {"chartView_fv_EADC", -40, 125},
            {"chartView_rt_magnet", -8, 8},                {"chartView_fv_magnet", -8, 8},
            {"chartView_rt_magnet_temp", -40, 85},         {"chartView_fv_magnet_temp", -40, 85}};
        for (const auto& [name, min, max] : full_ranges) {
            const Range r = y_range(live.view(name));
            QVERIFY2(near(r.min, min) && near(r.max, max), name);
        }
        // A later rescale leaves a full range alone.
        live.append_samples(1, 100, 0, 0.01);
        w.ui_timer_tick();
        QVERIFY(near(y_range(live.view("chartView_rt_gyro")).max, 250));

        // Manual keeps what is shown and stores the full ranges, the angular ones excepted.
        live.txb().accel_in_ms2 = false;
        // Far narrower than the full ±250, so the check for 1 below can tell a kept range from one
        // set back to full.
        live.view("chartView_rt_gyro")->set_y_range(-1, 1);
        // The full angular range is ±300, so a stored value of ±1 that survives the click shows
        // that manual mode did not write to this chart.
        auto* angular = live.view("chartView_fv_angular_accel");
        angular->full_y_min = -1;
        angular->full_y_max = 1;
        live.child<QRadioButton>("radioButton_manual")->click();
        QCOMPARE(w.range_mode, 2);
        QVERIFY(near(y_range(live.view("chartView_rt_gyro")).max, 1));
        QCOMPARE(live.view("chartView_rt_gyro")->full_y_max, 250.0);
        // The unit flag was set directly, without the unit button, so -2 instead of -19.56 shows
        // that the limit is worked out from the flag at the time of the click.
        QCOMPARE(live.view("chartView_da_accel")->full_y_min, -2.0);  // in g now
        QCOMPARE(live.view("chartView_fv_EADC")->full_y_max, 125.0);
        QCOMPARE(live.view("chartView_rt_magnet")->full_y_min, -8.0);
        QCOMPARE(live.view("chartView_fv_magnet_temp")->full_y_max, 85.0);
        QCOMPARE(angular->full_y_max, 1.0);

        // A mode slot called with false does nothing.
        QMetaObject::invokeMethod(&w, "on_radioButton_auto_clicked", Q_ARG(bool, false));
        QCOMPARE(w.range_mode, 2);
        live.child<QRadioButton>("radioButton_auto")->click();
        QCOMPARE(w.range_mode, 0);

        // Without a sensor object only the magnetometer ranges apply.
        delete live.txb().sensor;
        // The window looks at this pointer on the next click, so it must not be left pointing at
        // the deleted object.
        live.txb().sensor = nullptr;
        // ±3 equals no full range in either unit, so finding it after the click proves that the
        // accelerometer chart was not touched.
        live.view("chartView_rt_accel")->set_y_range(-3, 3);
        full->click();
        QVERIFY(near(y_range(live.view("chartView_rt_accel")).max, 3));
        QVERIFY(near(y_range(live.view("chartView_rt_magnet")).max, 8));
    }

    // Switches m/s2 to g and back, and checks everything that holds an acceleration: chart points,
    // raw lists, shown and stored ranges, titles, unit texts and the sensor's scale. The factor
    // 0.10224948875255624 is 1 / 9.78, so a point at 9.78 becomes 1.
    void unit_round_trip_restores_series_and_ranges()
    {
        LiveWindow live;
        MainWindow& w = *live.window;
        auto* fv = live.view("chartView_fv_accel");
        auto* da = live.view("chartView_da_accel");
        // Series 0 shown in both groups; series 1 in the data analysis only; series 2 filled
        // but off its chart.
        fv->set_points(0, {{0, 9.78}, {1, -4.5}});
        da->set_points(0, {{1, 0.5}, {2, 0.25}});
        da->set_points(1, {{1, 2}, {2, 3}});
        fv->set_points(2, {{0, 1}, {1, 2}});
        fv->show_series(0);
        da->show_series(0);
        da->show_series(1);
        fv->hide_series(2);
        fv->set_y_range(-20, 20);
        fv->full_y_min = -30;
        fv->full_y_max = 30;
        da->set_y_range(0.01, 100);
        w.fv_accel[0] = {9.78, 19.56};
        w.da_accel[1] = {-9.78};
        // Makes sure there are pending samples; otherwise the check that the switch drops them
        // would pass on a list that was empty all along.
        live.append_samples(1, 10, 0, 0.01);
        const double scale = live.sensor().accel_scale;
        // Copies taken before the first switch, to compare with after the way back.
        const QList<QPointF> fv0 = fv->all_points(0), da0 = da->all_points(0),
                             da1 = da->all_points(1), fv2 = fv->all_points(2);

        live.child<QRadioButton>("radioButton_g")->click();
        QVERIFY(!live.txb().accel_in_ms2);
        QCOMPARE(live.sensor().accel_scale, scale / 9.78);
        QVERIFY(live.txb().time_series.isEmpty());  // pending samples were in m/s2
        QCOMPARE(fv->all_points(0).first().y(), 9.78 * 0.10224948875255624);
        // A spectrum is converted although its full-view twin holds points.
        QCOMPARE(da->all_points(0).first().y(), 0.5 * 0.10224948875255624);
        // Series 1 has no points in the full view, so this covers a spectrum without a twin: 3
        // becomes about 0.307.
        QCOMPARE(da->all_points(1).last().y(), 3 * 0.10224948875255624);
        // The conversion must rewrite the points of a hidden series without putting it back on its
        // chart.
        QVERIFY(!fv->chart()->series().contains(fv->series[2].get()));
        // The raw buffer is converted along with the chart, 19.56 to 2; otherwise a later draw
        // from it would show the old unit.
        QCOMPARE(w.fv_accel[0].last(), 19.56 * 0.10224948875255624);
        QCOMPARE(fv->full_y_max, 30 * 0.10224948875255624);
        QCOMPARE(fv->y_axis.titleText(), QStringLiteral("Acceleration(g)"));
        QCOMPARE(da->y_log_axis.titleText(), QStringLiteral("Acceleration(g)"));
        for (const char* name : {"chartView_rt_accel", "chartView_fv_accel", "chartView_da_accel", "chartView_load_accel"})
            QCOMPARE(live.view(name)->unit, QStringLiteral("g"));

        // A second click changes nothing.
        live.child<QRadioButton>("radioButton_g")->click();
        // A repeated conversion would have left scale / 9.78 / 9.78 here.
        QCOMPARE(live.sensor().accel_scale, scale / 9.78);

        // With the amplitude flag off, the spectrum's title carries the √Hz unit while the title
        // of the time chart stays plain.
        live.txb().fft_amplitude = false;
        live.child<QRadioButton>("radioButton_ms2")->click();
        QVERIFY(live.txb().accel_in_ms2);
        QCOMPARE(da->y_log_axis.titleText(), QStringLiteral("Acceleration(m/s2√Hz)"));
        QCOMPARE(fv->y_axis.titleText(), QStringLiteral("Acceleration(m/s2)"));
        QVERIFY(near(live.sensor().accel_scale, scale));
        for (const auto& [view, index, before] :
             {std::tuple{fv, 0, fv0}, std::tuple{da, 0, da0}, std::tuple{da, 1, da1}, std::tuple{fv, 2, fv2}}) {
            const QList<QPointF> after = view->all_points(uint8_t(index));
            // A failed QCOMPARE returns from the test, so the indexing into before below cannot
            // run past its end.
            QCOMPARE(after.size(), before.size());
            // Two conversions can leave a rounding error in y, hence the tolerance there; x is
            // never converted and has to match exactly.
            for (qsizetype i = 0; i < after.size(); ++i)
                QVERIFY(near(after[i].y(), before[i].y()) && after[i].x() == before[i].x());
        }
        QVERIFY(fv->chart()->series().contains(fv->series[0].get()));
        QVERIFY(!fv->chart()->series().contains(fv->series[2].get()));
        QVERIFY(near(y_range(fv).min, -20) && near(y_range(fv).max, 20));
        QVERIFY(near(fv->full_y_min, -30));
        QVERIFY(near(y_range(da).max, 100));
        QVERIFY(near(w.da_accel[1].first(), -9.78));
        QCOMPARE(live.view("chartView_load_accel")->unit, QStringLiteral("m/s2"));

        // In range mode "Full" the ranges come from the sensor's limits.
        live.child<QRadioButton>("radioButton_full")->click();
        // In m/s2 the full range was ±19.56; after this click both charts must show ±2.
        live.child<QRadioButton>("radioButton_g")->click();
        for (auto* view : {live.view("chartView_rt_accel"), fv})
            QVERIFY(near(y_range(view).min, -2) && near(y_range(view).max, 2));
    }

    // The combo lists the sensor's rates from the configured one downwards and disables those
    // above the chart width in pixels. The suggested index is used if it names an enabled entry;
    // otherwise the first enabled entry becomes current.
    void view_rates_follow_the_sensor_rate_and_chart_width()
    {
        LiveWindow live;
        MainWindow& w = *live.window;
        live.sensor().rate_texts = {"4000", "2000", "1000", "500"};
        auto* combo = live.child<QComboBox>("comboBox_pps");
        // The wider of the two charts decides: 500 fits into 800 pixels although the gyro chart
        // has only 300, while 1000 fits neither.
        live.view("chartView_rt_accel")->viewport()->resize(800, 300);
        live.view("chartView_rt_gyro")->viewport()->resize(300, 300);

        add_rate_combos(w, QStringLiteral("1000"), QStringLiteral("4000"));
        QMetaObject::invokeMethod(&w, "adapt_pps_comboBox", Q_ARG(uint8_t, 0));
        // Sample_Rate shows 1000, so the list starts there even though Data_Rate shows 4000. The
        // suggested entry 0 is disabled, which moves the choice to entry 1.
        QCOMPARE(entries(combo), QStringList({"1000 disabled", "500"}));
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(combo->itemData(0, Qt::ToolTipRole).toString(),
                 QStringLiteral("Charts width is lower than this ViewRate option"));

        // A wider gyro chart makes the rate drawable; a suggestion past the first enabled entry
        // is taken, one past the end is not.
        live.view("chartView_rt_gyro")->viewport()->resize(1200, 300);
        QMetaObject::invokeMethod(&w, "adapt_pps_comboBox", Q_ARG(uint8_t, 1));
        QCOMPARE(entries(combo), QStringList({"1000", "500"}));
        // Entry 0 is enabled as well now, so index 1 can only come from the suggestion.
        QCOMPARE(combo->currentIndex(), 1);
        // Index 7 lies past the two entries, so the choice falls back to the first enabled one.
        QMetaObject::invokeMethod(&w, "adapt_pps_comboBox", Q_ARG(uint8_t, 7));
        QCOMPARE(combo->currentIndex(), 0);
        live.view("chartView_rt_gyro")->viewport()->resize(300, 300);

        // A disabled Sample_Rate combo leaves the choice to Data_Rate.
        qDeleteAll(w.config_combos);
        // qDeleteAll() deletes the combos but leaves their pointers in the list. They have to go
        // before the helper fills it again, as it numbers the new combos from 0.
        w.config_combos.clear();
        add_rate_combos(w, QStringLiteral("1000"), QStringLiteral("4000"), false);
        QMetaObject::invokeMethod(&w, "adapt_pps_comboBox");
        QCOMPARE(entries(combo), QStringList({"4000 disabled", "2000 disabled", "1000 disabled", "500"}));
        QCOMPARE(combo->currentText(), QStringLiteral("500"));

        // Only one of them, then neither.
        qDeleteAll(w.config_combos);
        w.config_combos.clear();
        add_rate_combos(w, QString(), QStringLiteral("2000"));
        QMetaObject::invokeMethod(&w, "adapt_pps_comboBox");
        QCOMPARE(entries(combo), QStringList({"2000 disabled", "1000 disabled", "500"}));
        // The Data_Rate combo is still in config_combos. Without its entry in the index map it is
        // not found, and the view-rate list ends up empty.
        w.config_combo_index.clear();
        QMetaObject::invokeMethod(&w, "adapt_pps_comboBox");
        QCOMPARE(combo->count(), 0);

        // Neither accelerometer nor gyroscope: every entry disabled, none current.
        qDeleteAll(w.config_combos);
        w.config_combos.clear();
        add_rate_combos(w, QStringLiteral("4000"), QString());
        // With no axes of either kind the chart width no longer helps: even 500, which fits into
        // 800 pixels, is disabled.
        live.sensor().accel_axes = 0;
        live.sensor().gyro_axes = 0;
        QMetaObject::invokeMethod(&w, "adapt_pps_comboBox");
        QCOMPARE(entries(combo), QStringList({"4000 disabled", "2000 disabled", "1000 disabled", "500 disabled"}));
        QCOMPARE(combo->currentIndex(), -1);

        // No sensor object: an empty combo.
        delete live.txb().sensor;
        live.txb().sensor = nullptr;
        QMetaObject::invokeMethod(&w, "adapt_pps_comboBox");
        QCOMPARE(combo->count(), 0);
    }

    // Swaps in a recording sensor, so that both halves of a rate change can be seen: the index
    // handed to the sensor and the view rate the window derives from the combo text.
    void choosing_a_view_rate()
    {
        LiveWindow live;
        MainWindow& w = *live.window;
        auto* sensor = new RateSensor;
        // Some axes are needed here, since a sensor with neither accelerometer nor gyroscope axes
        // gets every view rate disabled.
        sensor->accel_axes = 7;
        sensor->rate_texts = {"4000", "2000", "1000", "500", "250"};
        delete live.txb().sensor;
        live.txb().sensor = sensor;
        live.view("chartView_rt_accel")->viewport()->resize(800, 300);
        live.view("chartView_rt_gyro")->viewport()->resize(800, 300);
        add_rate_combos(w, QStringLiteral("2000"), QStringLiteral("4000"));
        auto* combo = live.child<QComboBox>("comboBox_pps");

        // The configuration tree's rate combos: the sensor applies the index, the view rate
        // follows the combo.
        w.sample_rate_activated(3);
        w.data_rate_activated(1);
        QCOMPARE(sensor->calls, QStringList({"sample 3", "data 1"}));
        // The list starts at 2000, the text of the Sample_Rate combo, and not at rate_texts[3],
        // which is 500. The index goes to the sensor only.
        QCOMPARE(entries(combo), QStringList({"2000 disabled", "1000 disabled", "500", "250"}));
        QCOMPARE(live.txb().view_rate, 500.0);

        // Activating an entry takes the first enabled one from there and clears the charts.
        live.append_samples(1, 10, 0, 0.01);
        live.view("chartView_rt_accel")->set_points(0, {{0, 1}, {1, 2}});
        // Entries 0 and 1 are disabled at a width of 800, so the search from 0 ends at entry 2,
        // which is 500.
        QMetaObject::invokeMethod(&w, "on_comboBox_pps_activated", Q_ARG(int, 0));
        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(live.txb().view_rate, 500.0);
        QVERIFY(live.txb().time_series.isEmpty());
        QVERIFY(live.points("chartView_rt_accel", 0).isEmpty());
        // Entry 3 is enabled and taken as it is.
        QMetaObject::invokeMethod(&w, "on_comboBox_pps_activated", Q_ARG(int, 3));
        QCOMPARE(live.txb().view_rate, 250.0);

        // No sensor rate shown: nothing listed, a view rate of 0, which the tick draws at the
        // sensor's sample rate.
        qDeleteAll(w.config_combos);
        w.config_combos.clear();
        w.config_combo_index.clear();
        w.sample_rate_activated(0);
        QCOMPARE(combo->count(), 0);
        QCOMPARE(live.txb().view_rate, 0.0);
    }

    // Each row pairs a typed text with the stored seconds. 300 keeps its low 8 bits, 300 - 256 =
    // 44; a number too large for an int ends as 0, just like text that is no number.
    void time_scope_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("from the list") << "15" << 15;
        QTest::newRow("not a number") << "abc" << 0;
        QTest::newRow("kept in 8 bits") << "300" << 44;
        QTest::newRow("does not fit an int") << "99999999999" << 0;
    }

    // A new time scope drops the pending samples and empties the real-time and data analysis
    // charts, but leaves the full view's recording alone.
    void time_scope()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        LiveWindow live;
        MainWindow& w = *live.window;
        live.append_samples(1, 10, 0, 0.01);
        live.view("chartView_rt_gyro")->set_points(1, {{0, 1}, {1, 2}});
        live.view("chartView_da_gyro")->set_points(1, {{1, 1}, {2, 2}});
        live.view("chartView_fv_gyro")->set_points(1, {{0, 1}, {1, 2}});
        QMetaObject::invokeMethod(&w, "on_comboBox_time_scope_currentTextChanged", Q_ARG(QString, text));
        QCOMPARE(int(live.txb().time_scope), seconds);
        QVERIFY(live.txb().time_series.isEmpty());
        QVERIFY(live.points("chartView_rt_gyro", 1).isEmpty());
        QVERIFY(live.points("chartView_da_gyro", 1).isEmpty());
        QCOMPARE(live.points("chartView_fv_gyro", 1).size(), 2);
    }

    void channel_boxes_set_flags_and_the_accel_group()
    {
        LiveWindow live;
        QTXB& b = live.txb();
        auto* group = live.child<QGroupBox>("groupBox_accel");
        const auto box = [&live](const char* name) { return live.child<QCheckBox>(name); };
        // setChecked() signals only a real change. Going to unchecked and then to checked makes
        // sure each box changes at least once, whatever its initial state.
        for (const char* name : {"checkBox_AX", "checkBox_AY", "checkBox_AZ"})
            box(name)->setChecked(false);
        // isHidden() reports the group's own state; isVisible() would also be false whenever a
        // parent window is not shown.
        QVERIFY(group->isHidden());
        for (const char* name : {"checkBox_AX", "checkBox_AY", "checkBox_AZ"})
            box(name)->setChecked(true);
        QVERIFY(!group->isHidden());
        QVERIFY(b.channel_flags[0] && b.channel_flags[1] && b.channel_flags[2]);
        box("checkBox_AX")->setChecked(false);
        QVERIFY(!b.channel_flags[0]);
        QVERIFY(!group->isHidden());  // AY and AZ still checked
        box("checkBox_AY")->setChecked(false);
        box("checkBox_AZ")->setChecked(false);
        QVERIFY(group->isHidden());
        // A partially checked box counts as checked: it sets the flag and brings the group back.
        box("checkBox_AY")->setCheckState(Qt::PartiallyChecked);
        QVERIFY(b.channel_flags[1]);
        QVERIFY(!group->isHidden());

        // Each box sets its own flag, and only its own.
        const QList<std::pair<const char*, int>> flags{
            {"checkBox_AAX", 3}, {"checkBox_AAY", 4}, {"checkBox_AAZ", 5},  {"checkBox_GX", 6},
            {"checkBox_GY", 7},  {"checkBox_GZ", 8},  {"checkBox_I0", 9},   {"checkBox_I1", 10},
            {"checkBox_I2", 11}, {"checkBox_temp", 13}, {"checkBox_EADC", 14}, {"checkBox_MX", 15},
            {"checkBox_MY", 16}, {"checkBox_MZ", 17}, {"checkBox_MN", 18}};
        for (const auto& [name, flag] : flags) {
            box(name)->setChecked(false);
            QVERIFY2(!b.channel_flags[flag], name);
            // Has to hold as many entries as channel_flags, since the copy below takes the whole
            // array. The snapshot is taken with the box off, so only its own flag may differ
            // afterwards.
            bool before[20];
            std::copy(std::begin(b.channel_flags), std::end(b.channel_flags), before);
            box(name)->setChecked(true);
            for (int i = 0; i < 20; ++i)
                QVERIFY2(b.channel_flags[i] == (i == flag ? true : before[i]), name);
        }
        // The click toggles from an unknown state, so the flag is compared with the box and not
        // with a fixed value.
        box("checkBox_MT")->click();
        QCOMPARE(b.channel_flags[19], box("checkBox_MT")->isChecked());
    }

    void unchecking_rescales_to_the_boxes_left()
    {
        LiveWindow live;
        MainWindow& w = *live.window;
        auto* gyro = live.view("chartView_rt_gyro");
        for (const char* name : {"checkBox_GX", "checkBox_GY", "checkBox_GZ"})
            live.child<QCheckBox>(name)->setChecked(true);
        // Only the first series reaches ±100; the other two stay within ±1, so the range tells
        // whether the first still counts.
        gyro->set_points(0, {{0, -100}, {1, 100}});
        gyro->set_points(1, {{0, -1}, {1, 1}});
        gyro->set_points(2, {{0, -1}, {1, 1}});
        w.range_mode = 0;
        live.child<QCheckBox>("checkBox_GX")->setChecked(false);
        // The bound of 5 leaves room for a margin around the remaining ±1 and still fails if the
        // unchecked series with its 100 is included.
        QVERIFY(y_range(gyro).max < 5);
        QCOMPARE(gyro->range_mode, 0);
    }
};

QTEST_MAIN(TestDisplayOptions)
#include "tst_display_options.moc"
