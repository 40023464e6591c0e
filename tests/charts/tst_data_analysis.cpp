// The data-analysis group: its states through manual, single and periodic buffering with the
// spectrum workers in between, the bins and values it draws in both display modes, and the
// display-mode switch.
#include <QtTest>

#include <random>

#include "BufferingWindow.h"

using namespace buffering_test;

class TestDataAnalysis : public QObject
{
    Q_OBJECT

    std::unique_ptr<BufferingWindow> bench;

    // Buffers `count` samples in manual type and waits for their spectra.
    void analyse(int count)
    {
        bench->button("pushButton_da_sb")->click();
        bench->tick(count / bench->rate);
        QCOMPARE(bench->window->da_time.size(), count);
        bench->button("pushButton_da_sb")->click();
        if (bench->window->da_state == Waiting)
            bench->tick_until_spectra_drawn();
        QCOMPARE(bench->window->da_state, Idle);
    }

    // The bins handed to the chart, drawn or not (a log axis leaves the zero ones off).
    QList<QPointF> spectrum(const char* view, int series = 0) const
    {
        return bench->view(view)->all_points(uint8_t(series));
    }

private slots:
    void init()
    {
        bench = std::make_unique<BufferingWindow>();
        bench->use_sensor("TVI73x", "TVI736_1Q", 1000);
    }
    void cleanup() { bench.reset(); }

    void transitions_data()
    {
        add_transition_columns();

        QTest::newRow("manual stop without data")
            << 0 << "1.0" << Script{click(Buffering, "Stop and draw charts"), click(Idle, start_text)};
        QTest::newRow("manual stop hands over at once")
            << 0 << "1.0"
            << Script{click(Buffering, "Stop and draw charts"), tick(1.0, Buffering, "Stop and draw charts"),
                      click(Waiting, start_text), spectra(Idle, start_text, 255)};
        QTest::newRow("single of 0.5 s, no progress bar")
            << 1 << "0.5"
            << Script{click(Buffering, "Stop", 0, 0, false), tick(0.6, Draw, "Stop"), tick(0.61, Waiting, "Stop"),
                      spectra(Idle, start_text, 255)};
        // The tick that ends the period leaves the bar as it was.
        QTest::newRow("single of 1.0 s with progress")
            << 1 << "1.0"
            << Script{click(Buffering, "Stop", 0, 0, true), tick(0.5, Buffering, "Stop", 0, 50, true),
                      tick(1.2, Draw, "Stop", 0, 50, true), tick(1.21, Waiting, "Stop", 0, 50, true),
                      spectra(Idle, start_text, 511)};
        // The samples that come while the workers compute belong to no period.
        QTest::newRow("periodic restart")
            << 2 << "0.5"
            << Script{click(Buffering, "Stop"), tick(0.6, Draw, "Stop"), tick(0.61, Waiting, "Stop"),
                      spectra(Buffering, "Stop", 255), tick(1.0, Buffering, "Stop", 255),
                      tick(1.2, Draw, "Stop", 255), tick(1.21, Waiting, "Stop", 0), spectra(Buffering, "Stop", 255)};
        QTest::newRow("stop mid-period")
            << 2 << "0.5"
            << Script{click(Buffering, "Stop"), tick(0.6, Draw, "Stop"), tick(0.61, Waiting, "Stop"),
                      click(Waiting, "Stop"), spectra(Buffering, "Stop", 255), tick(0.9, Buffering, "Stop", 255),
                      click(Waiting, start_text), click(Waiting, start_text), spectra(Idle, start_text, 127)};
    }

    void transitions()
    {
        bench->run_transitions(QStringLiteral("da"));
        if (QTest::currentTestFailed())
            return;
        if (bench->window->da_state == Idle)
            QVERIFY(bench->widget<QGroupBox>("groupBox_da_type")->isEnabled());
    }

    void bins_of_the_spectrum_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");

        QTest::newRow("1000 samples use the last 512") << 1000 << 255 << 1.953125 << 498.046875;
        QTest::newRow("2000 samples use the last 1024") << 2000 << 511 << 0.9765625 << 499.0234375;
        QTest::newRow("4 samples give one bin beside the constant") << 4 << 1 << 250.0 << 250.0;
        QTest::newRow("3 samples give nothing to draw") << 3 << 0 << 0.0 << 0.0;
    }

    void bins_of_the_spectrum()
    {
        QFETCH(int, count);
        QFETCH(int, points);
        QFETCH(double, first);
        QFETCH(double, last);
        analyse(count);
        QCOMPARE(bench->status(), QStringLiteral("Charts Drawn."));
        for (const char* view : {"chartView_da_accel", "chartView_da_gyro"}) {
            for (int axis = 0; axis < 3; ++axis) {
                const QList<QPointF> bins = spectrum(view, axis);
                QCOMPARE(bins.size(), points);
                if (points == 0)
                    continue;
                QCOMPARE(bins.first().x(), first);
                QCOMPARE(bins.last().x(), last);
            }
        }
        // This sensor has no angular accelerometer: nothing handed over, nothing drawn.
        QCOMPARE(spectrum("chartView_da_angular_accel").size(), 0);
    }

    // Both display modes of one stretch: the amplitude of a sine on an exact bin, then its
    // density after a switch, which computes the kept stretch again, and back.
    void sine_on_an_exact_bin_in_both_modes()
    {
        bench->use_sensor("TVI73x", "TVI736_1Q", 1024);
        bench->signal = [](int channel, double t) {
            if (channel == 0)
                return 3.0 * std::sin(2 * M_PI * 64 * t);
            if (channel == 8)
                return 7.0 + 0.5 * std::cos(2 * M_PI * 100 * t);
            return 0.0;
        };
        analyse(1024);
        const auto check = [this](double x_peak_value, double z_peak_value) {
            const QList<QPointF> x = spectrum("chartView_da_accel", 0);
            const QList<QPointF> z = spectrum("chartView_da_gyro", 2);
            QCOMPARE(x.size(), 511);
            QCOMPARE(z.size(), 511);
            for (int j = 0; j < 511; ++j) {
                const double want_x = x[j].x() == 64.0 ? x_peak_value : 0.0;
                const double want_z = z[j].x() == 100.0 ? z_peak_value : 0.0;
                QVERIFY2(std::abs(x[j].y() - want_x) < 1e-9, qPrintable(QString::number(x[j].x())));
                QVERIFY2(std::abs(z[j].y() - want_z) < 1e-9, qPrintable(QString::number(z[j].x())));
            }
        };
        check(3.0, 0.5);
        if (QTest::currentTestFailed())
            return;
        QChartViewWithScrollBar* accel = bench->view("chartView_da_accel");
        QCOMPARE(accel->x_axis_type, 0);

        // Density: |X| sqrt(2 / (n fs)) where the amplitude is 2 |X| / n.
        bench->widget<QRadioButton>("radioButton_psd")->click();
        QVERIFY(!bench->window->txb->fft_amplitude);
        QCOMPARE(bench->window->da_state, Waiting);
        QCOMPARE(accel->y_axis.titleText(), QStringLiteral("Acceleration PSD (m/s2√Hz)"));
        QCOMPARE(accel->y_log_axis.titleText(), QStringLiteral("Acceleration PSD (m/s2√Hz)"));
        QCOMPARE(bench->view("chartView_da_gyro")->y_axis.titleText(), QStringLiteral("Gyro PSD (°/s√Hz)"));
        QCOMPARE(bench->view("chartView_da_angular_accel")->y_axis.titleText(),
                 QStringLiteral("Angular Acceleration (rad/s2)"));
        for (const char* view : {"chartView_da_accel", "chartView_da_angular_accel", "chartView_da_gyro"})
            QCOMPARE(bench->view(view)->x_axis_type, 1);
        bench->tick_until_spectra_drawn();
        const double density = std::sqrt(1024 / (2.0 * 1024));
        check(3.0 * density, 0.5 * density);
        if (QTest::currentTestFailed())
            return;

        bench->widget<QRadioButton>("radioButton_fft")->click();
        QCOMPARE(accel->y_axis.titleText(), QStringLiteral("Acceleration (m/s2)"));
        QCOMPARE(bench->view("chartView_da_gyro")->y_axis.titleText(), QStringLiteral("Gyro (°/s)"));
        QCOMPARE(accel->x_axis_type, 0);
        bench->tick_until_spectra_drawn();
        check(3.0, 0.5);
    }

    // Exactly zero bins (a channel at rest, a sine on an exact bin) cannot sit on the
    // logarithmic amplitude axis: they stay off the drawn series, which keeps its positive
    // bins and draws without Qt's "Logarithms of zero" warnings, while the CSV export keeps
    // every bin.
    void zero_bins_stay_off_the_log_axis_data()
    {
        QTest::addColumn<bool>("density");
        QTest::newRow("amplitude") << false;
        QTest::newRow("density") << true;
    }

    void zero_bins_stay_off_the_log_axis()
    {
        QFETCH(bool, density);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Logarithm")));
        bench->use_sensor("TVI73x", "TVI736_1Q", 1024);
        bench->signal = [](int channel, double t) { return channel == 0 ? 3.0 * std::sin(2 * M_PI * 64 * t) : 0.0; };
        if (density)
            bench->widget<QRadioButton>("radioButton_psd")->click();
        analyse(1024);
        QChartViewWithScrollBar* view = bench->view("chartView_da_accel");
        QCOMPARE(view->y_axis_type, 1);

        const QList<QPointF> sine = view->all_points(0);
        const QList<QPointF> rest = view->all_points(1);
        QCOMPARE(sine.size(), 511);
        QCOMPARE(rest.size(), 511);
        for (const QPointF& bin : rest)
            QCOMPARE(bin.y(), 0.0);
        QList<QPointF> positive;
        for (const QPointF& bin : sine)
            if (bin.y() > 0)
                positive << bin;
        QVERIFY(positive.size() < sine.size() || rest.size() > 0);
        // Drawn, with the range starting at the smallest positive bin; the series shows positive
        // bins only, the peak among them.
        bench->widget<QTabWidget>("tabWidget_charts")->setCurrentIndex(charts_tab_data_analysis);
        view->grab();
        QVERIFY(view->y_log_axis.min() > 0);
        QTRY_VERIFY(view->series[0]->points().contains(QPointF(64.0, sine[63].y())));
        const QList<QPointF> shown = view->series[0]->points();
        QVERIFY(std::all_of(shown.cbegin(), shown.cend(), [&positive](const QPointF& p) { return positive.contains(p); }));
        QCOMPARE(view->series[1]->count(), 0);

        const QStringList rows = view->chart_data_csv().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 1 + 511);
        QCOMPARE(rows[1].section(QLatin1Char(','), 2, 2), QStringLiteral("0"));
        QCOMPARE(rows[64].section(QLatin1Char(','), 0, 0).toDouble(), 64.0);

        // A unit change scales every bin, drawn or not.
        view->scale_series(1, 2.0);
        QCOMPARE(view->all_points(1).size(), 511);
        QCOMPARE(view->series[1]->count(), 0);
        view->scale_series(0, 2.0);
        QCOMPARE(view->all_points(0)[63].y(), 2.0 * sine[63].y());
    }

    void density_of_white_noise()
    {
        const double sigma = 0.2;
        std::mt19937 generator(12345);
        std::normal_distribution<double> noise(0.0, sigma);
        bench->signal = [&](int, double) { return noise(generator); };
        bench->window->txb->accel_in_ms2 = false;
        bench->widget<QRadioButton>("radioButton_psd")->click();
        QCOMPARE(bench->view("chartView_da_accel")->y_axis.titleText(), QStringLiteral("Acceleration PSD (g/√Hz)"));
        analyse(16384);
        // One-sided density of white noise: sigma sqrt(2 / fs) at every bin.
        const double level = sigma * sigma * 2.0 / bench->rate;
        for (const char* view : {"chartView_da_accel", "chartView_da_gyro"}) {
            const QList<QPointF> bins = spectrum(view, 1);
            QCOMPARE(bins.size(), 8191);
            double mean = 0;
            for (const QPointF& bin : bins)
                mean += bin.y() * bin.y() / bins.size();
            QVERIFY2(std::abs(mean / level - 1.0) < 0.05, qPrintable(QString::number(mean / level)));
        }
    }

    void switch_with_nothing_buffered()
    {
        MainWindow& w = *bench->window;
        QChartViewWithScrollBar* accel = bench->view("chartView_da_accel");
        accel->set_points(0, {{1, 1}, {2, 2}});
        bench->widget<QRadioButton>("radioButton_psd")->click();
        QCOMPARE(accel->point_count(0), 0);
        QCOMPARE(accel->x_axis_type, 1);
        QCOMPARE(accel->y_axis.titleText(), QStringLiteral("Acceleration PSD (m/s2√Hz)"));
        QCOMPARE(w.da_state, Idle);
        QCOMPARE(bench->status(), QStringLiteral("Charts Drawn."));
        // The same mode again changes nothing.
        w.statusBar()->clearMessage();
        bench->widget<QRadioButton>("radioButton_psd")->click();
        QCOMPARE(bench->status(), QString());
        QVERIFY(!w.txb->fft_amplitude);
    }

    // While spectra are computed the display mode cannot change, whatever ended the period; a
    // periodic analysis gives the switch back for the next period, where a switch ends it early.
    void switch_waits_for_the_spectra()
    {
        auto* type = bench->widget<QGroupBox>("groupBox_da_type");
        bench->set_type("comboBox_da_buffering_type", 2);
        bench->set_time("lineEdit_da_buffering_time", QStringLiteral("0.5"));
        bench->button("pushButton_da_sb")->click();
        bench->tick(0.6);
        QVERIFY(type->isEnabled());
        bench->tick(0.61);
        QCOMPARE(bench->window->da_state, Waiting);
        QVERIFY(!type->isEnabled());
        bench->tick_until_spectra_drawn();
        QCOMPARE(bench->window->da_state, Buffering);
        QVERIFY(type->isEnabled());

        bench->tick(0.8);
        bench->widget<QRadioButton>("radioButton_psd")->click();
        QCOMPARE(bench->window->da_state, Waiting);
        QVERIFY(!type->isEnabled());
        bench->tick_until_spectra_drawn();
        QCOMPARE(bench->window->da_state, Buffering);
        QCOMPARE(bench->button("pushButton_da_sb")->text(), QStringLiteral("Stop"));
        // 0.612 .. 0.8 s: 189 samples, 128 of them transformed.
        QCOMPARE(spectrum("chartView_da_accel").size(), 63);
    }

    void rescale_by_kind()
    {
        MainWindow& w = *bench->window;
        w.range_mode = 2;
        w.rescale_data_analysis_charts(3);
        QCOMPARE(bench->view("chartView_da_accel")->range_mode, 0);
        w.rescale_data_analysis_charts(1);
        QCOMPARE(bench->view("chartView_da_angular_accel")->range_mode, 2);
        QCOMPARE(bench->view("chartView_da_gyro")->range_mode, 0);
        w.rescale_data_analysis_charts(8);
        QCOMPARE(bench->view("chartView_da_gyro")->range_mode, 2);
    }
};

QTEST_MAIN(TestDataAnalysis)
#include "tst_data_analysis.moc"
