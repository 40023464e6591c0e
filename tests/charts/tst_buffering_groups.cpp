// The full-view and data-analysis groups together: synchronisation and the twin controls, the
// options both lock while they buffer, and a sensor change under running or kept buffers.
#include <QtTest>

#include "BufferingWindow.h"

using namespace buffering_test;

class TestBufferingGroups : public QObject
{
    Q_OBJECT

    std::unique_ptr<BufferingWindow> bench;

    QWidget* group(const char* name) const { return bench->widget<QWidget>(name); }

private slots:
    void init()
    {
        bench = std::make_unique<BufferingWindow>();
        bench->use_sensor("TVI73x", "TVI736_1Q", 1000);
    }
    void cleanup() { bench.reset(); }

    // Turning synchronisation on while only the full view buffers stops and draws it and starts
    // the data analysis in manual type; turning it off leaves both running as they are.
    void synchronisation_toggle()
    {
        MainWindow& w = *bench->window;
        QPushButton* fv_sync = bench->button("pushButton_fv_sync");
        QPushButton* da_sync = bench->button("pushButton_da_sync");
        bench->set_type("comboBox_da_buffering_type", 1);
        bench->set_type("comboBox_fv_buffering_type", 1);
        bench->button("pushButton_fv_sb")->click();
        bench->tick(0.1);
        QVERIFY(!fv_sync->isEnabled());

        da_sync->click();
        QVERIFY(w.fv_da_synchronised);
        QCOMPARE(w.fv_state, Idle);
        QCOMPARE(bench->view("chartView_fv_accel")->point_count(0), 100);
        QCOMPARE(w.da_state, Buffering);
        QCOMPARE(bench->button("pushButton_da_sb")->text(), QStringLiteral("Stop and draw charts"));
        for (const char* combo : {"comboBox_fv_buffering_type", "comboBox_da_buffering_type"})
            QCOMPARE(bench->widget<QComboBox>(combo)->currentIndex(), 0);
        for (const char* name : {"label_fv_buffering_time", "lineEdit_fv_buffering_time", "label_da_buffering_time",
                                 "lineEdit_da_buffering_time"})
            QVERIFY2(bench->widget<QWidget>(name)->isHidden(), name);
        // Each button shows what its next click does.
        QCOMPARE(fv_sync->toolTip(), QStringLiteral("async charts"));
        QCOMPARE(da_sync->toolTip(), QStringLiteral("async charts"));

        // Off: what runs goes on, and the types stay as they are.
        QVERIFY(!da_sync->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(&w, "on_pushButton_fv_sync_clicked"));
        QVERIFY(!w.fv_da_synchronised);
        QCOMPARE(w.da_state, Buffering);
        QCOMPARE(bench->widget<QComboBox>("comboBox_da_buffering_type")->currentIndex(), 0);
    }

    void twin_controls_while_synchronised()
    {
        MainWindow& w = *bench->window;
        bench->button("pushButton_da_sync")->click();
        QVERIFY(w.fv_da_synchronised);

        bench->set_type("comboBox_fv_buffering_type", 1);
        QCOMPARE(bench->widget<QComboBox>("comboBox_da_buffering_type")->currentIndex(), 1);
        QVERIFY(!bench->widget<QWidget>("lineEdit_da_buffering_time")->isHidden());
        bench->set_type("comboBox_da_buffering_type", 2);
        QCOMPARE(bench->widget<QComboBox>("comboBox_fv_buffering_type")->currentIndex(), 2);

        auto* fv_time = bench->widget<QLineEdit>("lineEdit_fv_buffering_time");
        auto* da_time = bench->widget<QLineEdit>("lineEdit_da_buffering_time");
        fv_time->setText(QStringLiteral("2"));
        QCOMPARE(da_time->text(), QStringLiteral("2"));
        da_time->setText(QStringLiteral("x"));
        QCOMPARE(da_time->text(), QStringLiteral("2"));
        QCOMPARE(fv_time->text(), QStringLiteral("2"));

        // One click starts both groups and one stops both.
        bench->set_type("comboBox_fv_buffering_type", 0);
        bench->button("pushButton_fv_sb")->click();
        QCOMPARE(w.fv_state, Buffering);
        QCOMPARE(w.da_state, Buffering);
        bench->tick(0.1);
        bench->button("pushButton_da_sb")->click();
        QCOMPARE(w.fv_state, Idle);
        QCOMPARE(w.da_state, Waiting);
        bench->tick_until_spectra_drawn();
        QCOMPARE(bench->view("chartView_da_accel")->point_count(0), 31);

        // Off again (both buttons are disabled while their groups buffer; the shortcut runs the
        // same slot): the buttons offer synchronising, and nothing else changes.
        bench->button("pushButton_fv_sb")->click();
        QVERIFY(QMetaObject::invokeMethod(&w, "on_pushButton_da_sync_clicked"));
        QVERIFY(!w.fv_da_synchronised);
        QCOMPARE(w.fv_state, Buffering);
        QCOMPARE(w.da_state, Buffering);
        QCOMPARE(bench->button("pushButton_fv_sync")->toolTip(),
                 QStringLiteral("Sync full view and data analysis charts."));
        QCOMPARE(bench->button("pushButton_da_sync")->toolTip(),
                 QStringLiteral("Sync data analysis and full view charts."));
        bench->set_type("comboBox_fv_buffering_type", 1);
        QCOMPARE(bench->widget<QComboBox>("comboBox_da_buffering_type")->currentIndex(), 0);
    }

    // The unit, channel and range options come back only when neither group is busy: a unit
    // click while the other still fills would mix two units in its buffer.
    void shared_options_wait_for_both_groups()
    {
        MainWindow& w = *bench->window;
        const QList<QWidget*> shared{group("groupBox_accel"), group("groupBox_axis"), group("groupBox_range")};
        const auto enabled = [&shared] {
            return std::all_of(shared.cbegin(), shared.cend(), [](QWidget* g) { return g->isEnabled(); });
        };
        const auto disabled = [&shared] {
            return std::none_of(shared.cbegin(), shared.cend(), [](QWidget* g) { return g->isEnabled(); });
        };

        bench->button("pushButton_da_sb")->click();
        bench->button("pushButton_fv_sb")->click();
        bench->tick(0.1);
        QVERIFY(disabled());
        QVERIFY(!group("groupBox_ints")->isEnabled());
        bench->button("pushButton_fv_sb")->click();
        QCOMPARE(w.fv_state, Idle);
        QVERIFY(disabled());
        QVERIFY(group("groupBox_ints")->isEnabled());
        bench->button("pushButton_da_sb")->click();
        QCOMPARE(w.da_state, Waiting);
        QVERIFY(disabled());
        bench->tick_until_spectra_drawn();
        QVERIFY(enabled());

        // The other way round: the full view still buffers when the analysis ends.
        bench->button("pushButton_fv_sb")->click();
        bench->button("pushButton_da_sb")->click();
        bench->tick(0.2);
        bench->button("pushButton_da_sb")->click();
        bench->tick_until_spectra_drawn();
        QCOMPARE(w.da_state, Idle);
        QVERIFY(disabled());
        QVERIFY(!group("groupBox_ints")->isEnabled());
        bench->button("pushButton_fv_sb")->click();
        QVERIFY(enabled());

        // A display-mode switch computes the kept stretch again: no unit change meanwhile.
        bench->widget<QRadioButton>("radioButton_psd")->click();
        QCOMPARE(w.da_state, Waiting);
        QVERIFY(disabled());
        bench->tick_until_spectra_drawn();
        QVERIFY(enabled());
    }

    // A sensor of other axes replaces the buffered one: both groups end without drawing what
    // their lists no longer match, and the kept stretch is gone too.
    void sensor_change_ends_both_groups()
    {
        MainWindow& w = *bench->window;
        bench->button("pushButton_fv_sb")->click();
        bench->button("pushButton_da_sb")->click();
        bench->tick(0.1);
        bench->use_sensor("TVR410", "TVR410", 1000);
        QCOMPARE(bench->sensor().accel_axes, uint8_t(0));
        bench->tick(0.2);
        QCOMPARE(w.fv_state, Idle);
        QCOMPARE(w.da_state, Idle);
        QCOMPARE(bench->status(), QStringLiteral("Buffering ended: the sensor has changed."));
        QVERIFY(w.fv_time.isEmpty());
        QVERIFY(w.da_time.isEmpty());
        QVERIFY(w.fv_accel[0].isEmpty());
        QVERIFY(w.da_angular_accel[0].isEmpty());
        for (const char* button : {"pushButton_fv_sb", "pushButton_da_sb"}) {
            QCOMPARE(bench->button(button)->text(), QLatin1String(start_text));
            QVERIFY(bench->button(button)->isEnabled());
        }
        QVERIFY(!w.fv_busy_movie);
        QVERIFY(!w.da_busy_movie);
        QVERIFY(group("groupBox_accel")->isEnabled());
        QVERIFY(group("groupBox_da_type")->isEnabled());

        // The new sensor buffers its own channels.
        bench->button("pushButton_fv_sb")->click();
        bench->tick(0.3);
        bench->button("pushButton_fv_sb")->click();
        QCOMPARE(bench->view("chartView_fv_angular_accel")->point_count(0), 100);
        QCOMPARE(bench->view("chartView_fv_accel")->point_count(0), 0);
    }

    void sensor_change_empties_the_kept_stretch()
    {
        MainWindow& w = *bench->window;
        bench->button("pushButton_da_sb")->click();
        bench->tick(0.1);
        bench->button("pushButton_da_sb")->click();
        bench->tick_until_spectra_drawn();
        QCOMPARE(w.da_time.size(), 100);

        bench->use_sensor("TVR410", "TVR410", 1000);
        bench->widget<QRadioButton>("radioButton_psd")->click();
        QCOMPARE(w.da_state, Idle);
        QVERIFY(w.da_time.isEmpty());
        QCOMPARE(bench->view("chartView_da_accel")->point_count(0), 0);
        QCOMPARE(bench->view("chartView_da_angular_accel")->point_count(0), 0);
    }
};

QTEST_MAIN(TestBufferingGroups)
#include "tst_buffering_groups.moc"
