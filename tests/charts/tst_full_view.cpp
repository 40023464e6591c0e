// The full-view group: its states through manual, single and periodic buffering, what a draw
// puts into the charts (every sample, the interrupt step plot, a channel the power mode hides,
// lists shorter than the sample times), and the buffering-time field.
#include <QtTest>

#include "BufferingWindow.h"

using namespace buffering_test;

class TestFullView : public QObject
{
    Q_OBJECT

    std::unique_ptr<BufferingWindow> bench;

private slots:
    // QtTest runs this before every test function and every data row, so each script starts on a
    // fresh idle window. At 1000 samples per second a tick at 0.25 s brings 250 samples.
    void init()
    {
        bench = std::make_unique<BufferingWindow>();
        bench->use_sensor("TVI73x", "TVI736_1Q", 1000);
    }
    // Runs after a failed test too, so the window is gone before the next one is built.
    void cleanup() { bench.reset(); }

    // Each row holds the buffering type, the typed period and a script of clicks and ticks with
    // the state expected after each. The number after the button text is the count of points
    // drawn. Samples up to the tick that notices the end are kept, so a period of 0.5 s noticed at
    // 0.6 s draws 600. Progress is cut to whole percent: 0.755 of 1.0 s shows 75.
    void transitions_data()
    {
        add_transition_columns();

        QTest::newRow("manual stop without data")
            << 0 << "1.0"
            << Script{click(Buffering, "Stop and draw charts"), click(Idle, start_text)};
        QTest::newRow("manual stop draws every sample")
            << 0 << "1.0"
            << Script{click(Buffering, "Stop and draw charts"), tick(0.25, Buffering, "Stop and draw charts"),
                      click(Idle, start_text, 250)};
        // The period ends on the first tick past it; the draw waits for the next tick.
        QTest::newRow("single of 0.5 s, no progress bar")
            << 1 << "0.5"
            << Script{click(Buffering, "Stop", 0, 0, false), tick(0.3, Buffering, "Stop"),
                      tick(0.6, Draw, "Stop"), tick(0.61, Idle, start_text, 600)};
        // A last sample past the period leaves the bar as it was.
        QTest::newRow("single of 1.0 s with progress")
            << 1 << "1.0"
            << Script{click(Buffering, "Stop", 0, 0, true), tick(0.5, Buffering, "Stop", 0, 50, true),
                      tick(0.755, Buffering, "Stop", 0, 75, true), tick(1.2, Draw, "Stop", 0, 75, true),
                      tick(1.25, Idle, start_text, 1200)};
        // A period of zero leaves nothing to compute a percentage from, so progress stays 0. The
        // first tick, at 0.1 s, already ends it, and its 100 samples are drawn on the next.
        QTest::newRow("single of 0 s ends on the first tick, no progress value")
            << 1 << "0"
            << Script{click(Buffering, "Stop", 0, 0), tick(0.1, Draw, "Stop", 0, 0), tick(0.2, Idle, start_text, 100)};
        // Samples of the drawing tick belong to no period; each draw replaces the one before.
        QTest::newRow("periodic restart")
            << 2 << "0.5"
            << Script{click(Buffering, "Stop"), tick(0.6, Draw, "Stop"), tick(0.7, Buffering, "Stop", 600),
                      tick(1.0, Buffering, "Stop", 600), tick(1.2, Draw, "Stop", 600),
                      tick(1.3, Buffering, "Stop", 500)};
        // The second period holds only what came after the drawing tick, 0.7 to 0.9 s. The click
        // draws those 200 points at once in place of the earlier 600, without passing through the
        // draw state.
        QTest::newRow("stop mid-period draws the part and ends idle")
            << 2 << "0.5"
            << Script{click(Buffering, "Stop"), tick(0.6, Draw, "Stop"), tick(0.7, Buffering, "Stop", 600),
                      tick(0.9, Buffering, "Stop", 600), click(Idle, start_text, 200)};
        // The 600 samples still appear on the following tick, so the extra click neither cancels
        // the pending draw nor starts a new period.
        QTest::newRow("a click while drawing is ignored")
            << 1 << "0.5"
            << Script{click(Buffering, "Stop"), tick(0.6, Draw, "Stop"), click(Draw, "Stop"),
                      tick(0.7, Idle, start_text, 600)};
    }

    void transitions()
    {
        bench->run_transitions(QStringLiteral("fv"));
        // A failed check inside run_transitions() returns only from that function. Without this
        // test the lines below would go on with a window in an unexpected state.
        if (QTest::currentTestFailed())
            return;
        MainWindow& w = *bench->window;
        // Scripts may end idle or in the middle of a period. The type and time controls are free
        // only when idle.
        if (w.fv_state == Idle) {
            QVERIFY(bench->widget<QComboBox>("comboBox_fv_buffering_type")->isEnabled());
            QVERIFY(bench->widget<QLineEdit>("lineEdit_fv_buffering_time")->isEnabled());
            // The samples of the last period stay for later.
            QCOMPARE(w.fv_time.size(), bench->view("chartView_fv_accel")->point_count(0));
        } else {
            QVERIFY(!bench->widget<QComboBox>("comboBox_fv_buffering_type")->isEnabled());
        }
    }

    // Follows one periodic restart closely: the tick at 0.6 s ends the period, the one at 0.7 s
    // draws it and opens the next.
    void periodic_restart_announces_the_next_period()
    {
        bench->set_type("comboBox_fv_buffering_type", 2);
        bench->set_time("lineEdit_fv_buffering_time", QStringLiteral("0.5"));
        MainWindow& w = *bench->window;
        bench->button("pushButton_fv_sb")->click();
        bench->tick(0.6);
        // Remembered between the two ticks, to show that the restart keeps the running animation
        // instead of creating a new one.
        QMovie* movie = w.fv_busy_movie;
        bench->tick(0.7);
        QCOMPARE(bench->status(), QStringLiteral("Periodic chart is ready."));
        // The new period counts from the tick that ended the last one, not from the drawing tick
        // at 0.7 s.
        QCOMPARE(w.fv_start_time, 0.6);
        QVERIFY(w.fv_time.isEmpty());
        QCOMPARE(w.fv_busy_movie, movie);
        QVERIFY(!bench->widget<QGroupBox>("groupBox_accel")->isEnabled());
    }

    // Records 10 samples, at 0.001 to 0.01 s, and checks that each series got its own channel's
    // values with the right times.
    void draws_every_channel_of_the_sensor()
    {
        MainWindow& w = *bench->window;
        // The temperature series is expected on its chart below, so its box is checked here
        // whatever its default.
        bench->widget<QCheckBox>("checkBox_temp")->setChecked(true);
        bench->button("pushButton_fv_sb")->click();
        bench->tick(0.01);
        bench->button("pushButton_fv_sb")->click();

        // Channels are numbered across all kinds: 0 to 2 are the accelerometer and 3 to 5 the
        // angular acceleration, so the gyroscope starts at 6 even though this sensor lacks the
        // kind between.
        const struct
        {
            const char* view;
            int first_channel;
        } charts[] = {{"chartView_fv_accel", 0}, {"chartView_fv_gyro", 6}};
        for (const auto& chart : charts) {
            QChartViewWithScrollBar* view = bench->view(chart.view);
            for (int a = 0; a < 3; ++a) {
                const QList<QPointF> points = view->all_points(uint8_t(a));
                QCOMPARE(points.size(), 10);
                QCOMPARE(points.first(), QPointF(0.001, ramp(chart.first_channel + a, 0.001)));
                QCOMPARE(points.last(), QPointF(0.01, ramp(chart.first_channel + a, 0.01)));
                QVERIFY(view->chart()->series().contains(view->series[a].get()));
            }
            // The full x range runs from the first sample to the last and does not start at 0.
            QCOMPARE(view->full_x_min, 0.001);
            QCOMPARE(view->full_x_max, 0.01);
        }
        QCOMPARE(bench->view("chartView_fv_temp")->point_count(0), 10);
        QVERIFY(bench->view("chartView_fv_temp")->chart()->series().size() == 1);
        // This sensor has neither angular acceleration nor an external ADC.
        QCOMPARE(bench->view("chartView_fv_angular_accel")->point_count(0), 0);
        QCOMPARE(bench->view("chartView_fv_EADC")->point_count(0), 0);
        QCOMPARE(w.fv_state, Idle);
    }

    void interrupt_lines_as_a_step_plot()
    {
        bench->use_sensor("TVA73x(D)", "TVA735", 1000);
        // The expected lists and the loop below cover exactly three lines, so the sensor must
        // report that many.
        QCOMPARE(bench->sensor().interrupt_names.size(), 3);
        MainWindow& w = *bench->window;
        bench->button("pushButton_fv_sb")->click();
        // What the tick hands over on every tick, whatever the state.
        w.fv_interrupt_time = {0.1, 0.2, 0.3, 0.4};
        // Filled after the starting click and with no tick before the stopping one, so the draw
        // sees just these four samples.
        w.fv_interrupt_lines[0] = {0, 1, 1, 0};
        w.fv_interrupt_lines[1] = {1, 1, 0, 0};
        w.fv_interrupt_lines[2] = {0, 0, 0, 1};
        bench->button("pushButton_fv_sb")->click();

        // Line 0 on levels 4 and 5, line 1 on 2 and 3, line 2 on 0 and 1; every sample after the
        // first is an edge at its own time.
        const QList<QList<QPointF>> expected{
            {{0.1, 4}, {0.2, 4}, {0.2, 5}, {0.3, 5}, {0.3, 5}, {0.4, 5}, {0.4, 4}},
            {{0.1, 3}, {0.2, 3}, {0.2, 3}, {0.3, 3}, {0.3, 2}, {0.4, 2}, {0.4, 2}},
            {{0.1, 0}, {0.2, 0}, {0.2, 0}, {0.3, 0}, {0.3, 0}, {0.4, 0}, {0.4, 1}},
        };
        QChartViewWithScrollBar* view = bench->view("chartView_fv_interrupts");
        for (int l = 0; l < 3; ++l) {
            QCOMPARE(view->all_points(uint8_t(l)), expected[l]);
            QVERIFY(view->chart()->series().contains(view->series[l].get()));
        }
    }

    // The axis is recorded and its points are stored, 50 for 0.05 s, but the series is not added
    // to the chart. The checked box shows that the power mode alone keeps it off.
    void power_mode_keeps_an_axis_off_the_chart()
    {
        MainWindow& w = *bench->window;
        w.power_mode_hidden_axes[0] = true;
        bench->button("pushButton_fv_sb")->click();
        bench->tick(0.05);
        bench->button("pushButton_fv_sb")->click();
        QChartViewWithScrollBar* view = bench->view("chartView_fv_accel");
        QVERIFY(bench->widget<QCheckBox>("checkBox_AX")->isChecked());
        QCOMPARE(view->point_count(0), 50);
        QVERIFY(!view->chart()->series().contains(view->series[0].get()));
        QVERIFY(view->chart()->series().contains(view->series[1].get()));
    }

    // Lists of channels the sensor lacks, or that a sensor of other axes left short, are read
    // only as far as they go.
    void each_list_bounds_its_own_series()
    {
        bench->use_sensor("TVA73x(D)", "TVA735", 1000);
        MainWindow& w = *bench->window;
        bench->widget<QCheckBox>("checkBox_enable_magnet")->setChecked(true);
        bench->button("pushButton_fv_sb")->click();
        // Six sample times, against accelerometer lists of six, two and no values. Each series has
        // to stop at the end of its own list, since reading on to the sixth time would run past
        // the shorter ones.
        w.fv_time = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
        w.fv_accel[0] = {1, 2, 3, 4, 5, 6};
        w.fv_accel[1] = {1, 2};
        w.fv_temperature = {20};
        w.fv_interrupt_time = {0.1, 0.2, 0.3};
        w.fv_interrupt_lines[0] = {1, 0, 1};
        w.fv_interrupt_lines[1] = {1};
        w.fv_magnet_time = {0.1, 0.2, 0.3};
        w.fv_magnet[0] = {1, 2, 3};
        w.fv_magnet_norm = {1};
        bench->button("pushButton_fv_sb")->click();

        QCOMPARE(bench->view("chartView_fv_accel")->point_count(0), 6);
        QCOMPARE(bench->view("chartView_fv_accel")->point_count(1), 2);
        QCOMPARE(bench->view("chartView_fv_accel")->point_count(2), 0);
        QCOMPARE(bench->view("chartView_fv_temp")->point_count(0), 1);
        QCOMPARE(bench->view("chartView_fv_interrupts")->point_count(0), 5);
        QCOMPARE(bench->view("chartView_fv_interrupts")->point_count(1), 1);
        QCOMPARE(bench->view("chartView_fv_interrupts")->point_count(2), 0);
        QCOMPARE(bench->view("chartView_fv_magnet")->point_count(0), 3);
        QCOMPARE(bench->view("chartView_fv_magnet")->point_count(1), 0);
        // Series 3 of this chart is the norm, after the three axes.
        QCOMPARE(bench->view("chartView_fv_magnet")->point_count(3), 1);
        QCOMPARE(w.fv_state, Idle);
    }

    void magnet_without_samples_disables_its_axes()
    {
        MainWindow& w = *bench->window;
        w.txb->magnet_temperature_enabled = true;
        bench->widget<QCheckBox>("checkBox_enable_magnet")->setChecked(true);
        // Starts and stops with no tick in between, so the draw finds no magnetometer samples.
        bench->button("pushButton_fv_sb")->click();
        bench->button("pushButton_fv_sb")->click();
        // Their group is disabled too while buffering: what counts is each box's own flag.
        const auto own_flag = [this](const char* name) {
            QCheckBox* box = bench->widget<QCheckBox>(name);
            // isEnabledTo() ignores a disabled parent. isEnabled() would be false for every box
            // while the group is disabled and could not tell the norm box from the others.
            return box->isEnabledTo(box->parentWidget());
        };
        for (const char* name : {"checkBox_MX", "checkBox_MY", "checkBox_MZ", "checkBox_MT"})
            QVERIFY2(!own_flag(name), name);
        QVERIFY(own_flag("checkBox_MN"));
        // Only the board's magnetometer report gives the group back.
        QVERIFY(!bench->widget<QGroupBox>("groupBox_magnet_axis")->isEnabled());
    }

    // A text that is not a finite number in single precision is replaced by the last good one,
    // here "3". 1e39 falls under this because a float ends near 3.4e38. A negative number is kept
    // as typed.
    void buffering_time_keeps_a_number_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");

        QTest::newRow("whole number") << "2" << "2";
        QTest::newRow("decimal point and exponent") << "2.5e-1" << "2.5e-1";
        QTest::newRow("negative") << "-1" << "-1";
        QTest::newRow("letters") << "2s" << "3";
        QTest::newRow("empty") << "" << "3";
        QTest::newRow("decimal comma") << "1,5" << "3";
        QTest::newRow("beyond single precision") << "1e39" << "3";
        QTest::newRow("not a number") << "nan" << "3";
        QTest::newRow("infinite") << "inf" << "3";
    }

    void buffering_time_keeps_a_number()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        auto* edit = bench->widget<QLineEdit>("lineEdit_fv_buffering_time");
        // Sets a known good text first, as the one a rejected entry has to bring back.
        edit->setText(QStringLiteral("3"));
        edit->setText(typed);
        QCOMPARE(edit->text(), kept);
        // The other group's field is its own while the groups are not synchronised.
        QCOMPARE(bench->widget<QLineEdit>("lineEdit_da_buffering_time")->text(), QStringLiteral("1.0"));
    }

    void type_shows_the_time_field()
    {
        auto* label = bench->widget<QLabel>("label_fv_buffering_time");
        auto* edit = bench->widget<QLineEdit>("lineEdit_fv_buffering_time");
        // Ends on 0, so the field is already showing when the manual type has to hide it.
        for (int index : {1, 2, 0}) {
            bench->set_type("comboBox_fv_buffering_type", index);
            QCOMPARE(!label->isHidden(), index != 0);
            QCOMPARE(!edit->isHidden(), index != 0);
        }
    }

    void rescale_by_kind()
    {
        MainWindow& w = *bench->window;
        // Set directly, so the charts still hold mode 0. A chart takes over the window's mode only
        // when it is rescaled, which makes its own range_mode a trace of which charts a call
        // reached.
        w.range_mode = 1;
        // Kind 2 reaches the gyro chart and leaves the accelerometer chart alone.
        w.rescale_full_view_charts(2);
        QCOMPARE(bench->view("chartView_fv_gyro")->range_mode, 1);
        QCOMPARE(bench->view("chartView_fv_accel")->range_mode, 0);
        // Kind 9 leaves the accelerometer chart at 0, whereas 8 below reaches charts of several
        // kinds in one call.
        w.rescale_full_view_charts(9);
        QCOMPARE(bench->view("chartView_fv_accel")->range_mode, 0);
        w.rescale_full_view_charts(8);
        for (const char* name : {"chartView_fv_accel", "chartView_fv_interrupts", "chartView_fv_magnet_temp"})
            QCOMPARE(bench->view(name)->range_mode, 1);
    }
};

QTEST_MAIN(TestFullView)
#include "tst_full_view.moc"
