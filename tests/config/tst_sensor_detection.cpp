// What the real window makes of the board's sensor reports, fed to its live board object as the
// board sends them: the combos, the identity message, channels, tabs, texts and the family and
// model the user picks by hand.
#include <QtTest>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include "QChartViewWithScrollBar.h"
#include "SensorWindow.h"

using config_test::SensorWindow;
using window_test::frame;

namespace {

// Both fields end in a tab, the last one too: the family TVA73x(D) and the model TVA732 give the
// two names with one tab after each. Frames are compared whole, so a payload without the closing
// tab would not match.
QByteArray identity(const char* family, const char* model)
{
    return QByteArray(family) + '\t' + model + '\t';
}

// The view holds its series itself, also while they are off the chart, so having a series object
// says nothing about it being drawn. The test is whether the chart's own list contains it.
bool on_chart(QChartViewWithScrollBar* view, int series)
{
    return view->chart()->series().contains(view->series[std::size_t(series)].get());
}

// The warning of a model the family does not know, as the log shows it.
QString unknown_model_logged(const char* model, const char* family, const char* parts, const QString& settings)
{
    // The text starts at the severity mark because the callers compare with endsWith, which leaves
    // out what an entry has before it. The arguments go in with one multi-argument call, which
    // fills both places of %2.
    return QStringLiteral(" |Warning| Sensor model \"%1\" is not a %2 part this program knows (%3): the window uses "
                          "the %2 settings with %4.")
        .arg(QLatin1String(model), QLatin1String(family), QLatin1String(parts), settings);
}

// The texts come back in index order, so one comparison with a list checks the number of entries,
// their texts and their order.
QStringList items(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot named before the suffix. Each test builds its own SensorWindow, so picks, log entries and
// sent frames do not carry over from one test or row to the next.
class TestSensorDetection : public QObject
{
    Q_OBJECT

private slots:
    void channels_of_the_sensor_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("model");
        // The accel and gyro columns are bit masks with bit 0 for X, bit 1 for Y and bit 2 for Z:
        // 7 is all three axes, 1 is X alone and 0 is a sensor without the group.
        QTest::addColumn<int>("accel");
        QTest::addColumn<int>("gyro");
        QTest::addColumn<QStringList>("interrupts");  // the shown boxes' texts, empty for a hidden line
        QTest::addColumn<bool>("temperature");

        QTest::newRow("TVA73x(D)") << "TVA73x(D)" << "TVA732" << 7 << 0 << QStringList{"DRDY", "INT0", "INT1"} << true;
        QTest::newRow("TVA6xx(D)") << "TVA6xx(D)" << "TVA685" << 7 << 0 << QStringList{"INT1", "INT2", ""} << false;
        QTest::newRow("TVG37x") << "TVG37x" << "TVG371" << 0 << 1 << QStringList{"", "", ""} << true;
        QTest::newRow("TVI73x") << "TVI73x" << "TVI736_1Q" << 7 << 7 << QStringList{"DRDY", "", ""} << true;
    }
    void channels_of_the_sensor()
    {
        QFETCH(QString, family);
        QFETCH(QString, model);
        QFETCH(int, accel);
        QFETCH(int, gyro);
        QFETCH(QStringList, interrupts);
        QFETCH(bool, temperature);
        SensorWindow bench;
        MainWindow& w = *bench.window;
        QTXB& txb = bench.txb();
        // Flags of a group the sensor lacks keep their values.
        txb.channel_flags[0] = true;
        // The accel flags are at 0 to 2 and the gyro flags at 6 to 8. Only the first of each group
        // is set by hand, so a group the sensor lacks must still read true, false, false after the
        // detection.
        txb.channel_flags[6] = true;
        QVERIFY(bench.detect(family, {model}));
        QCOMPARE(int(bench.sensor().accel_axes), accel);
        QCOMPARE(int(bench.sensor().gyro_axes), gyro);

        const char* accel_boxes[] = {"checkBox_AX", "checkBox_AY", "checkBox_AZ"};
        const char* gyro_boxes[] = {"checkBox_GX", "checkBox_GY", "checkBox_GZ"};
        auto* rt_accel = w.findChild<QChartViewWithScrollBar*>("chartView_rt_accel");
        auto* rt_gyro = w.findChild<QChartViewWithScrollBar*>("chartView_rt_gyro");
        for (int i = 0; i < 3; ++i) {
            const bool has_accel = accel & (1 << i);
            const bool has_gyro = gyro & (1 << i);
            // isHidden() tells whether the widget itself was hidden. isVisible() would also depend
            // on its parents, such as a tab page that is not the current one.
            QCOMPARE(bench.child<QCheckBox>(accel_boxes[i])->isHidden(), !has_accel);
            QCOMPARE(bench.child<QCheckBox>(gyro_boxes[i])->isHidden(), !has_gyro);
            // With accel 7 each flag follows its axis and all three become true. With accel 0, as
            // for TVG37x, the flags must be the ones set before the detection, so only index 0 is
            // true although no accel box is shown.
            QCOMPARE(txb.channel_flags[i], accel ? has_accel : i == 0);
            QCOMPARE(txb.channel_flags[6 + i], gyro ? has_gyro : i == 0);
            QCOMPARE(on_chart(rt_accel, i), has_accel);
            QCOMPARE(on_chart(rt_gyro, i), has_gyro);
        }
        QCOMPARE(rt_accel->frame->isHidden(), accel == 0);
        QCOMPARE(bench.child<QGroupBox>("groupBox_accel")->isHidden(), accel == 0);
        QCOMPARE(bench.child<QLabel>("label_gyroX")->isHidden(), gyro == 0);
        auto* tabs = bench.child<QTabWidget>("tabWidget_charts");
        // Tabs 4 and 5 are tied to the full mask, not to the presence of an accelerometer: the
        // expected value is true for 7 alone.
        QCOMPARE(tabs->isTabVisible(4), accel == 7);
        QCOMPARE(tabs->isTabVisible(5), accel == 7);
        if (accel) {
            // The axis limits are the sensor's own limits times 9.78, so a limit of 2 puts the end
            // of the axis at 19.56. A sensor without accel axes has its chart frame hidden and is
            // left out here.
            QCOMPARE(rt_accel->y_axis.min(), bench.sensor().accel_min * 9.78);
            QCOMPARE(rt_accel->y_axis.max(), bench.sensor().accel_max * 9.78);
        }

        auto* fv_interrupts = w.findChild<QChartViewWithScrollBar*>("chartView_fv_interrupts");
        const char* interrupt_boxes[] = {"checkBox_I0", "checkBox_I1", "checkBox_I2"};
        int lines = 0;
        // The mask is part of the loop condition: for a sensor whose mask is 0 the body never
        // runs, the three boxes are not compared one by one, and lines stays 0 for the checks of
        // the group below.
        for (int i = 0; i < 3 && bench.sensor().interrupt_mask; ++i) {
            auto* box = bench.child<QCheckBox>(interrupt_boxes[i]);
            QCOMPARE(box->isHidden(), interrupts[i].isEmpty());
            if (interrupts[i].isEmpty())
                continue;
            ++lines;
            QCOMPARE(box->text(), interrupts[i]);
            // The full view's series must carry the same name as the box, as the names differ by
            // family: the first line is DRDY for TVA73x(D) but INT1 for TVA6xx(D).
            QCOMPARE(fv_interrupts->series[std::size_t(i)]->name(), interrupts[i]);
            QVERIFY(on_chart(fv_interrupts, i));
        }
        // The detection leaves the current tab's groups: the real-time tab has no interrupt
        // boxes, the full view has them, also when the sensor is reported again there.
        auto* ints = bench.child<QGroupBox>("groupBox_ints");
        QVERIFY(ints->isHidden());
        tabs->setCurrentIndex(1);
        QCOMPARE(ints->isHidden(), lines == 0);
        QVERIFY(bench.detect(family, {model}));
        QCOMPARE(ints->isHidden(), lines == 0);
        if (lines) {
            // The axis starts at -1 and its top rises by two for each shown line: three lines give
            // -1 to 6, two give -1 to 4 and one gives -1 to 2. The full_y limits have to agree
            // with the axis.
            QCOMPARE(fv_interrupts->y_category_axis.min(), -1.0);
            QCOMPARE(fv_interrupts->y_category_axis.max(), 2.0 * lines);
            QCOMPARE(fv_interrupts->full_y_min, -1.0);
            QCOMPARE(fv_interrupts->full_y_max, 2.0 * lines);
        }
        QCOMPARE(bench.child<QCheckBox>("checkBox_temp")->isHidden(), !temperature);
        QCOMPARE(bench.child<QCheckBox>("checkBox_EADC")->isHidden(), !bench.sensor().has_external_adc);
        // This holds for sensors without a temperature too: the hidden box keeps the same text as
        // the shown one.
        QCOMPARE(bench.child<QCheckBox>("checkBox_temp")->text(), QStringLiteral("Temp : 0.000"));
        // A detection only offers the temperature and external ADC boxes. Their charts stay hidden
        // in both views, also for a sensor that has the channel.
        for (const char* name : {"chartView_rt_temp", "chartView_fv_temp", "chartView_rt_EADC", "chartView_fv_EADC"})
            QVERIFY(w.findChild<QChartViewWithScrollBar*>(name)->frame->isHidden());

        // The shift picks the Y bit of the accel mask, so a sensor with more than the X axis
        // counts one more. TVA73x(D) gives 1 + 1 + 0 = 2, TVG37x gives 0 + 1 + 1 = 2 and TVI73x
        // gives 1 + 1 + 1 = 3.
        const int stretch = ((accel >> 1) & 1) + 1 + (gyro ? 1 : 0);
        QCOMPARE(bench.child<QGroupBox>("groupBox_axis")->sizePolicy().horizontalStretch(), stretch);
        QCOMPARE(bench.child<QGroupBox>("groupBox_axis")->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        // The interrupt group gets its stretch from the second line, not the first: TVI73x shows
        // DRDY alone and stays at 0.
        QCOMPARE(bench.child<QGroupBox>("groupBox_ints")->sizePolicy().horizontalStretch(),
                 interrupts[1].isEmpty() ? 0 : 1);
        QCOMPARE(bench.child<QLabel>("label_accel_unit")->text(), QStringLiteral("Accel unit :"));
        QCOMPARE(bench.child<QTabWidget>("tabWidget_conf_reg")->isTabVisible(1), bench.sensor().has_register_map != 0);
    }

    void first_detection()
    {
        SensorWindow bench;
        MainWindow& w = *bench.window;
        QTXB& txb = bench.txb();
        QVERIFY(bench.report({{"TVA73x(D)", {"TVA732", "TVA735"}}, {"TVA6xx(D)", {"TVA685"}}}));
        auto* family = bench.child<QComboBox>("comboBox_family");
        auto* model = bench.child<QComboBox>("comboBox_sensor");
        // The family combo lists all the reported families, while the model combo has only the
        // models of the selected one, which is the first after a first report.
        QCOMPARE(items(family), (QStringList{"TVA73x(D)", "TVA6xx(D)"}));
        QCOMPARE(items(model), (QStringList{"TVA732", "TVA735"}));
        QCOMPARE(family->currentIndex(), 0);
        QCOMPARE(model->currentIndex(), 0);
        QVERIFY(model->isEnabled());
        QVERIFY(txb.config_tree_ready);
        const QString text = QStringLiteral("Sensor detected. ") + bench.sensor().detection_message;
        // This flag decides the severity mark of the log entry, so it is checked before the
        // comparison that expects the Warning mark. The status bar shows the same text without a
        // mark.
        QVERIFY(bench.sensor().detection_is_warning);
        QVERIFY2(w.messages.last().endsWith(QStringLiteral(" |Warning| ") + text), qPrintable(w.messages.last()));
        QCOMPARE(w.statusBar()->currentMessage(), text);
        QVERIFY(txb.accel_in_ms2);
        QVERIFY(!bench.child<QPushButton>("pushButton_fv_sync")->isHidden());
        QVERIFY(bench.child<QTabWidget>("tabWidget_tools")->isTabEnabled(3));
        QCOMPARE(bench.child<QTabWidget>("tabWidget_tools")->currentIndex(), 0);
        QVERIFY(bench.child<QComboBox>("comboBox_pps")->isEnabled());
        QVERIFY(bench.child<QComboBox>("comboBox_pps")->count() > 0);
    }

    // The identity goes out with every detection; the same family reported again keeps the
    // model the user picked while the new list still has it.
    void same_family_again()
    {
        SensorWindow bench;
        QList<EmuFrame> frames;
        // The list is copied at every write, so the frames can still be looked at if the bench
        // empties its own list before the report returns. The window is the context object, so the
        // connection ends with it.
        QObject::connect(bench.window->txb, &QTXB::Write, bench.window.get(), [&] { frames = bench.sent; });
        QVERIFY(bench.report({{"TVA73x(D)", {"TVA732", "TVA735", "TVA738"}}}));
        QVERIFY(frames.contains(frame(0x97, 's', identity("TVA73x(D)", "TVA732"))));

        auto* model = bench.child<QComboBox>("comboBox_sensor");
        QVERIFY(SensorWindow::pick(model, 2));
        QCOMPARE(bench.sensor().model, QStringLiteral("TVA738"));
        QVERIFY(bench.take_sent().contains(frame(0x97, 's', identity("TVA73x(D)", "TVA738"))));
        QCOMPARE(bench.window->config_combos.size(), 5);

        // The pick above has already sent the TVA738 identity. Without clearing, that frame would
        // satisfy the check below even if the second report sent nothing.
        frames.clear();
        QVERIFY(bench.report({{"TVA73x(D)", {"TVA732", "TVA735", "TVA738"}}}));
        QCOMPARE(model->currentIndex(), 2);
        QCOMPARE(bench.sensor().model, QStringLiteral("TVA738"));
        QVERIFY(frames.contains(frame(0x97, 's', identity("TVA73x(D)", "TVA738"))));
        QCOMPARE(bench.sensor().accel_ranges.size(), 3);

        // Mend: a shorter list keeps entry 0 and the object as the board object built it.
        frames.clear();
        QVERIFY(bench.report({{"TVA73x(D)", {"TVA732"}}}));
        // The picked model TVA738 is not in a list of one, so the selection falls back to entry 0,
        // and the identity sent to the board must name TVA732 again.
        QCOMPARE(model->currentIndex(), 0);
        QCOMPARE(bench.sensor().model, QStringLiteral("TVA732"));
        QVERIFY(!bench.sensor().accel_ranges.isEmpty());
        QVERIFY(frames.contains(frame(0x97, 's', identity("TVA73x(D)", "TVA732"))));
    }

    void not_initialized()
    {
        SensorWindow bench;
        MainWindow& w = *bench.window;
        // The second argument is the status byte of the report; 2 arrives as NotInitialized. The
        // family is still shown, but greyed out, and the two reported models are not listed at
        // all.
        QVERIFY(bench.report({{"TVA6xx(D)", {"TVA685", "TVA682"}}}, 2));
        QCOMPARE(bench.txb().sensor_state, Sensor_Detect_Status::NotInitialized);
        auto* family = bench.child<QComboBox>("comboBox_family");
        auto* model = bench.child<QComboBox>("comboBox_sensor");
        QCOMPARE(items(family), QStringList{"TVA6xx(D)"});
        QVERIFY(!family->isEnabled());
        QCOMPARE(model->count(), 0);
        QVERIFY(!model->isEnabled());
        QVERIFY(!bench.child<QWidget>("tabWidget_conf_reg")->isEnabled());
        QVERIFY(!bench.child<QComboBox>("comboBox_pps")->isEnabled());
        QVERIFY(w.config_combos.isEmpty());
        QVERIFY(!bench.txb().config_tree_ready);
        QVERIFY(w.messages.last().endsWith(
            " |Warning| Sensor fault: TXB cannot initialize inserted sensor.\nturn off the board and put the sensor "
            "carefully again.\nif it is still not initialized, maybe it is corrupted."));
        // No time-out: the text stays until something replaces it.
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Sensor not initialized."));
        // qWait() keeps the event loop running, so a message time-out shorter than 1.5 seconds
        // would fire during the wait and empty the status bar.
        QTest::qWait(1500);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Sensor not initialized."));
    }

    void not_detected_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        // Tells whether the report empties the settings tree. The expected sensor state, the
        // combos and the current chart tab all depend on it. Status 2 has no row here because
        // not_initialized() covers it.
        QTest::addColumn<bool>("cleared");

        QTest::newRow("NotInserted") << 1 << "Sensor Not Inserted."
                                     << "Sensor Not Inserted (or inserted after TXB power up).\nPlease turn off the "
                                        "board, put the sensor and plug usb again to computer."
                                     << true;
        QTest::newRow("FamilyNotDetected")
            << 3 << "Sensor Not Detected." << "Sensor Family Not Detected.\nPlease update the board firmware and UI and try again."
            << true;
        QTest::newRow("Detached") << 4 << "Sensor Detached."
                                  << "Sensor Detached. Please plug sensor and reset TXB and connect it again." << false;
    }
    void not_detected()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        QFETCH(bool, cleared);
        SensorWindow bench;
        MainWindow& w = *bench.window;
        // The failing report needs a working detection before it, otherwise there would be no
        // tree, groups or enabled tabs to take away. Tab 1 is made current so that a jump back to
        // tab 0 can be seen.
        QVERIFY(bench.detect("TVA73x(D)", {"TVA732"}));
        auto* tabs = bench.child<QTabWidget>("tabWidget_charts");
        tabs->setCurrentIndex(1);
        const int messages = int(w.messages.size());

        QVERIFY(bench.report({{"TVA73x(D)", {"TVA732"}}}, uint8_t(status)));
        // Status 1 and status 3 therefore both end as 5, while 4 stays 4. The reported status
        // can't be read back from the state after a clearing report, only from the texts.
        QCOMPARE(int(bench.txb().sensor_state), cleared ? 5 : status);  // clearing the tree resets it
        QCOMPARE(w.statusBar()->currentMessage(), shown);
        // One report adds exactly one log entry, however many parts of the window it changes.
        QCOMPARE(int(w.messages.size()), messages + 1);
        QVERIFY(w.messages.last().endsWith(QStringLiteral(" |Warning| ") + logged));
        QVERIFY(!bench.child<QPushButton>("pushButton_message")->isHidden());
        QCOMPARE(bench.txb().view_rate, 1000.0);
        for (const char* name : {"comboBox_family", "comboBox_sensor", "comboBox_pps", "tabWidget_conf_reg"})
            QVERIFY2(!bench.child<QWidget>(name)->isEnabled(), name);
        auto* tools = bench.child<QTabWidget>("tabWidget_tools");
        QCOMPARE(tools->currentIndex(), 1);
        QVERIFY(!tools->isTabEnabled(3));
        QVERIFY(bench.child<QGroupBox>("groupBox_accel")->isHidden());
        QVERIFY(bench.child<QGroupBox>("groupBox_axis")->isHidden());
        QVERIFY(!bench.child<QGroupBox>("groupBox_da")->isEnabled());
        QCOMPARE(w.config_combos.isEmpty(), cleared);
        // Only the detached sensor sends the user back to the first chart tab and disables tab 4,
        // and it leaves the settings tree in place. The reports that clear the tree leave the
        // chart tab as it was.
        if (!cleared) {
            QCOMPARE(tabs->currentIndex(), 0);
            QVERIFY(!tabs->isTabEnabled(4));
        } else {
            QCOMPARE(tabs->currentIndex(), 1);
        }
    }

    void family_chosen_by_hand()
    {
        SensorWindow bench;
        MainWindow& w = *bench.window;
        QVERIFY(bench.report({{"TVA73x(D)", {"TVA732"}}, {"TVA6xx(D)", {"TVA685"}}}));
        auto* family = bench.child<QComboBox>("comboBox_family");
        QVERIFY(SensorWindow::pick(family, 1));
        // The order matters in this comparison: first the picked index, then the U frame with 10,
        // then N. QByteArray(1, 1) is one byte of value 1, not the digit as text.
        QCOMPARE(bench.take_sent(), (QList<EmuFrame>{frame('S', 'C', QByteArray(1, 1)),
                                                     frame('S', 'U', QByteArray(1, 10)), frame('S', 'N')}));
        // The old detection is dropped as soon as the family is picked. The state stays Unknown
        // and the tree and model list stay empty until the board sends its next report.
        QCOMPARE(bench.txb().sensor_state, Sensor_Detect_Status::Unknown);
        QVERIFY(w.config_combos.isEmpty());
        QVERIFY(!bench.txb().config_tree_ready);
        auto* model = bench.child<QComboBox>("comboBox_sensor");
        QCOMPARE(model->count(), 0);
        QVERIFY(!model->isEnabled());

        // One family only: the choice goes to the board and nothing else happens.
        QVERIFY(bench.report({{"TVA6xx(D)", {"TVA685"}}}));
        // The signal is emitted directly because the only entry is already the current one.
        // QComboBox raises activated() for a user's choice even when the index does not change, so
        // the window has to handle this case.
        emit family->activated(0);
        QCOMPARE(bench.take_sent(), QList<EmuFrame>{frame('S', 'C', QByteArray(1, 0))});
        QVERIFY(bench.txb().config_tree_ready);
    }

    // Parts the board selects itself are chosen with the family command and a new report.
    void model_chosen_on_the_board()
    {
        SensorWindow bench;
        QVERIFY(bench.detect("TVA3xx", {"TVA310", "TVA312"}));
        QVERIFY(SensorWindow::pick(bench.child<QComboBox>("comboBox_sensor"), 1));
        // The model's index travels in the same C frame that carries a family's index elsewhere,
        // and the exact list shows that no identity message goes with it. As after a family pick,
        // the tree is gone until the board reports again.
        QCOMPARE(bench.take_sent(), (QList<EmuFrame>{frame('S', 'C', QByteArray(1, 1)),
                                                     frame('S', 'U', QByteArray(1, 10)), frame('S', 'N')}));
        QVERIFY(bench.window->config_combos.isEmpty());
        QCOMPARE(bench.txb().sensor_state, Sensor_Detect_Status::Unknown);
    }

    void unknown_model_data()
    {
        // The report's family and models; the model picked by hand before the same report comes
        // again (-1: none); the last log entry and the tree's rows after the first report, the
        // pick and the second report (no pick: no entry after it).
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("models");
        // The pick is an index into the models column. At -1 the middle entries of the logged and
        // rows columns are never read, so the empty text and the 0 there are only fillers.
        QTest::addColumn<int>("pick");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QList<int>>("rows");
        const QString tva685 = QStringLiteral("Accel Range (g): \u00B12g, \u00B14g, \u00B18g, \u00B116g");
        const QString tva735 = QStringLiteral("Accel Range (g): \u00B12.048g, \u00B14.096g, \u00B18.192g");
        const char* tva73x = "TVA732, TVA735, TVA738, TVA749";
        QTest::newRow("TVA6xx(D) reported as TVA999, twice")
            << "TVA6xx(D)" << QStringList{"TVA999"} << -1
            << QStringList{unknown_model_logged("TVA999", "TVA6xx(D)", "TVA682, TVA685, TVA688", tva685), QString(),
                           unknown_model_logged("TVA999", "TVA6xx(D)", "TVA682, TVA685, TVA688", tva685)}
            << QList<int>{4, 0, 4};
        // TVA739 comes first in the list, so it is the model taken although TVA732 behind it is a
        // known part. The second report stays on entry 0 and must log the same text again.
        QTest::newRow("TVA73x(D) reported as TVA739, twice")
            << "TVA73x(D)" << QStringList{"TVA739", "TVA732"} << -1
            << QStringList{unknown_model_logged("TVA739", "TVA73x(D)", tva73x, tva735), QString(),
                           unknown_model_logged("TVA739", "TVA73x(D)", tva73x, tva735)}
            << QList<int>{5, 0, 5};
        // Picked by hand the model loses its part's ranges; reported again, the object built for
        // the first model keeps that one's.
        QTest::newRow("TVA739 picked by hand, then reported again")
            << "TVA73x(D)" << QStringList{"TVA732", "TVA739"} << 1
            << QStringList{QString(), unknown_model_logged("TVA739", "TVA73x(D)", tva73x, "no Accel Range (g)"),
                           unknown_model_logged("TVA739", "TVA73x(D)", tva73x, "Accel Range (g): \u00B140g")}
            << QList<int>{5, 4, 5};
        // Two settings lack their ranges here, so the text joins two parts with a semicolon, and
        // the tree has three rows after both reports.
        QTest::newRow("TVI73x reported as TVI739_1Q")
            << "TVI73x" << QStringList{"TVI739_1Q"} << -1
            << QStringList{unknown_model_logged("TVI739_1Q", "TVI73x",
                                         "TVI731_1Q, TVI731_2Q, TVI731_3Q, TVI736_1Q, TVI736_2Q, TVI736_3Q",
                                         "no Accel Range (g); no Gyro Range (\u00B0/s)"),
                           QString(),
                           unknown_model_logged("TVI739_1Q", "TVI73x",
                                         "TVI731_1Q, TVI731_2Q, TVI731_3Q, TVI736_1Q, TVI736_2Q, TVI736_3Q",
                                         "no Accel Range (g); no Gyro Range (\u00B0/s)")}
            << QList<int>{3, 0, 3};
    }
    // A model its family does not know is taken with the settings the family has for it, and
    // the log says which model the board reported and which ranges the window offers.
    void unknown_model()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, models);
        QFETCH(int, pick);
        QFETCH(QStringList, logged);
        QFETCH(QList<int>, rows);
        SensorWindow bench;
        MainWindow& w = *bench.window;
        // An empty text: the step logs no such warning.
        const auto logs = [&](const QString& text) {
            // The phrase is a fixed part of the text built by unknown_model_logged(). If that
            // wording changes, this one must change with it, or the check for no warning would
            // pass whatever is logged.
            if (text.isEmpty())
                return !w.messages.last().contains(QLatin1String(" part this program knows "));
            return w.messages.last().endsWith(text);
        };

        QVERIFY(bench.detect(family, models));
        // Only the newest entry is looked at, so the warning has to be the last thing a step logs.
        // On a failure the entry itself is printed.
        QVERIFY2(logs(logged[0]), qPrintable(w.messages.last()));
        QCOMPARE(bench.rows(), rows[0]);
        if (pick >= 0) {
            QVERIFY(SensorWindow::pick(bench.child<QComboBox>("comboBox_sensor"), pick));
            QVERIFY2(logs(logged[1]), qPrintable(w.messages.last()));
            // For TVA739 picked by hand this is 4, one row fewer than the 5 after the first
            // report, because the accel range has no values to offer. The next report brings the
            // fifth row back.
            QCOMPARE(bench.rows(), rows[1]);
        }
        QVERIFY(bench.detect(family, models));
        // A model picked by hand survives a report with the same family and list, so the index is
        // the pick. Without a pick the -1 becomes 0, the first model.
        QCOMPARE(bench.child<QComboBox>("comboBox_sensor")->currentIndex(), std::max(pick, 0));
        QVERIFY2(logs(logged[2]), qPrintable(w.messages.last()));
        QCOMPARE(bench.rows(), rows[2]);
    }

    void model_chosen_here()
    {
        SensorWindow bench;
        QVERIFY(bench.detect("TVA73x(D)", {"TVA732", "TVA738"}));
        // The detection leaves this flag true, so it is turned off here to show that picking a
        // model sets it again by itself.
        bench.txb().accel_in_ms2 = false;
        QVERIFY(SensorWindow::pick(bench.child<QComboBox>("comboBox_sensor"), 1));
        // For this family the model is changed in the window alone: the identity is the only frame
        // sent, with no C, U or N frame, and the tree is ready at once without a new report.
        QCOMPARE(bench.take_sent(), QList<EmuFrame>{frame(0x97, 's', identity("TVA73x(D)", "TVA738"))});
        QVERIFY(bench.txb().accel_in_ms2);
        QCOMPARE(bench.sensor().model, QStringLiteral("TVA738"));
        QCOMPARE(bench.combo("Accel_Range")->count(), 3);
        QVERIFY(bench.txb().config_tree_ready);
    }
};

// Supplies main() for the test class. The moc file is included below it because a class with
// Q_OBJECT that is defined in a source file needs its generated code in the same translation unit.
QTEST_MAIN(TestSensorDetection)
#include "tst_sensor_detection.moc"
