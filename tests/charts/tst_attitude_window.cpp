// The 3-D tab of the main window: an update from the live board's pending samples reaches the
// tab's labels and the cube's cells, averaging follows the tab's check box, and "Reset to Zero"
// starts the fused estimate again from the accelerometer. A read-out's new text repaints that
// read-out, and lays out the tab again only when its size changes.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cmath>

#include "LiveWindow.h"
#include "MainWindow.h"
#include "QSensors.h"

namespace {

constexpr double pi = 3.14159265358979323846;

template <typename T>
T* child(QObject* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// The window makes its "Record" and "Calibration" folders in the working folder.
struct WorkingFolder
{
    WorkingFolder() : previous(QDir::currentPath()) { QDir::setCurrent(folder.path()); }
    ~WorkingFolder() { QDir::setCurrent(previous); }
    QString previous;
    QTemporaryDir folder;
};

void pending(QTXB& board, std::initializer_list<Triad> accel, const Triad& gyro = Triad())
{
    for (int i = 0; i < 3; ++i) {
        board.accel_series[i].clear();
        board.gyro_series[i].clear();
    }
    for (const Triad& a : accel) {
        board.accel_series[0] << a.x;
        board.accel_series[1] << a.y;
        board.accel_series[2] << a.z;
        board.gyro_series[0] << gyro.x;
        board.gyro_series[1] << gyro.y;
        board.gyro_series[2] << gyro.z;
        board.accel_norm = norm(a);
    }
}

// What a widget is asked to paint, and how many layout requests it receives.
struct EventCounter : QObject
{
    QRegion painted;
    int layout_requests = 0;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        else if (event->type() == QEvent::LayoutRequest)
            ++layout_requests;
        return false;
    }
};

// The real window, shown on its "3D" tab, with an accelerometer-only sensor that has read
// (1, 2, 9.5) m/s2: every read-out shows a text, and all pending repaints and layouts are done.
struct ShownThreeDTab
{
    ShownThreeDTab()
    {
        auto* sensor = new QSensors;
        window.txb->sensor = sensor;
        window.txb->accel_in_ms2 = true;
        sensor->accel_axes = 7;
        tabs = child<QTabWidget>(&window, "tabWidget_charts");
        tabs->setTabVisible(4, true);
        tabs->setCurrentIndex(4);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window is not shown");
        show(Triad(1, 2, 9.5));
        settle();
    }

    // The shown window's first layouts come over a while: waits until no layout request has
    // reached the tab widget for 300 ms.
    void settle()
    {
        EventCounter requests;
        tabs->installEventFilter(&requests);
        for (int quiet = 0, waited = 0; quiet < 3 && waited < 50; ++waited) {
            const int before = requests.layout_requests;
            QTest::qWait(100);
            quiet = requests.layout_requests == before ? quiet + 1 : 0;
        }
        tabs->removeEventFilter(&requests);
    }

    void show(const Triad& accel)
    {
        pending(*window.txb, {accel});
        window.update_3d_view();
        QTest::qWait(100);
    }

    WorkingFolder folder;
    MainWindow window;
    QTabWidget* tabs;
};

} // namespace

class TestAttitudeWindow : public QObject
{
    Q_OBJECT

private slots:
    void three_d_tab()
    {
        WorkingFolder folder;
        MainWindow window;
        QTXB& board = *window.txb;
        auto* sensor = new QSensors;
        board.sensor = sensor;
        sensor->accel_axes = 7;
        sensor->gyro_axes = 7;
        sensor->gyro_min = -250;
        sensor->gyro_max = 250;
        QCOMPARE(window.attitude_filter.sample_frequency, 100.0f);
        QCOMPARE(window.attitude_filter.q0, 1.0f);

        // The sensor turned on its side (y up), at rest.
        pending(board, {Triad(0, 9.78, 0)}, Triad(0.5, 0, 0));
        window.update_3d_view();
        QCOMPARE(child<QLabel>(&window, "label_accel_unit")->text(), QStringLiteral("Accel unit: |A| = 9.780"));
        QCOMPARE(child<QLabel>(&window, "label_accelY")->text(), QStringLiteral("Accel y: 9.780 m/s2"));
        QCOMPARE(child<QLabel>(&window, "label_gyroX")->text(), QStringLiteral("Gyro x: 0.500\u00B0/s"));
        auto* angle_x = child<QLabel>(&window, "label_angleX");
        QVERIFY(angle_x->text().startsWith(QLatin1String("Rotation x: -90.")));
        QCOMPARE(angle_x->palette().color(QPalette::Window), QColor(Qt::green));
        QCOMPARE(child<QLabel>(&window, "label_angleZ")->toolTip(), QStringLiteral("Angle is valid."));
        QVERIFY(window.attitude_filter_ready);
        QCOMPARE(window.attitude_filter.sample_frequency, 50.0f);
        // The cells in degrees, as the cube reads them: roll about its z axis.
        QVERIFY(std::fabs(*window.cube_roll - window.attitude_euler.x / 3.1416 * 180) < 1e-9);
        QVERIFY(std::fabs(*window.cube_roll + 90) < 1);
        QVERIFY(std::fabs(*window.cube_pitch) < 1 && std::fabs(*window.cube_yaw) < 1);

        // Turned about the vertical (the sensor's y axis now) for a while, then "Reset to Zero":
        // the next update starts again from the accelerometer, so the yaw that the gyroscope
        // built up is gone.
        for (int i = 0; i < 25; ++i) {
            pending(board, {Triad(0, 9.78, 0)}, Triad(0, 90, 0));
            window.update_3d_view();
        }
        QVERIFY(std::fabs(window.attitude_euler.z) > 0.3);
        child<QPushButton>(&window, "pushButton_reset_to_zero")->click();
        QVERIFY(!window.attitude_filter_ready);
        pending(board, {Triad(0, 9.78, 0)});
        window.update_3d_view();
        QVERIFY(window.attitude_filter_ready);
        QVERIFY(std::fabs(window.attitude_euler.z) < 0.01);
        QVERIFY(std::fabs(window.attitude_euler.x + pi / 2) < 0.01);

        // Without a gyroscope: the accelerometer alone, from the mean of the pending samples
        // while "Average" is checked.
        sensor->gyro_axes = 0;
        child<QCheckBox>(&window, "checkBox_rotation_average")->setChecked(true);
        const Triad first(0, 0, -9.78), second(9.78, 0, 0);
        pending(board, {first, second});
        window.update_3d_view();
        QVERIFY(std::fabs(window.attitude_euler.y - pi / 4) < 1e-12);
        QCOMPARE(child<QLabel>(&window, "label_angleY")->text(), QStringLiteral("Rotation y: 45.023\u00B0"));
        QVERIFY(std::fabs(*window.cube_pitch - pi / 4 / 3.14 * 180) < 1e-9);
        QCOMPARE(*window.cube_yaw, 0.0);
    }

    void readout_change_repaints_the_readout_only_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        // The bench's vibration moves the z value and the norm at every tick.
        QTest::newRow("z value") << 1.0 << 2.0 << 9.6 << "label_accelZ" << "Accel z: 9.600 m/s2";
        // The same tilt at a norm far from gravity: the angles keep their texts, and their labels
        // turn red.
        QTest::newRow("validity colour") << 0.8 << 1.6 << 7.6 << "label_accelX" << "Accel x: 0.800 m/s2";
    }

    void readout_change_repaints_the_readout_only()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        QFETCH(QString, label);
        QFETCH(QString, text);
        ShownThreeDTab shown;
        auto* readout = child<QLabel>(&shown.window, qPrintable(label));
        EventCounter on_tabs, on_readout;
        shown.tabs->installEventFilter(&on_tabs);
        readout->installEventFilter(&on_readout);

        shown.show(Triad(x, y, z));
        QCOMPARE(readout->text(), text);
        QVERIFY(!on_readout.painted.isEmpty());
        // The tab widget paints nothing outside the read-outs' row (the read-outs paint their own
        // backdrops, so it paints nothing at all); a layout request would make it repaint all of
        // itself.
        const auto* row = child<QWidget>(&shown.window, "accel_values");
        const QRect row_in_tabs(row->mapTo(shown.tabs, QPoint(0, 0)), row->size());
        QVERIFY2(on_tabs.painted.isEmpty() || row_in_tabs.contains(on_tabs.painted.boundingRect()),
                 qPrintable(QStringLiteral("painted %1 x %2").arg(on_tabs.painted.boundingRect().width())
                                .arg(on_tabs.painted.boundingRect().height())));
        QCOMPARE(on_tabs.layout_requests, 0);
    }

    void wider_readout_widens_the_page()
    {
        // The page's least width follows a read-out that needs more room.
        ShownThreeDTab shown;
        const auto* page = child<QWidget>(&shown.window, "tab_3d");
        const int width = page->minimumSizeHint().width();
        auto* readout = child<QLabel>(&shown.window, "label_accelZ");
        const int readout_width = readout->minimumSizeHint().width();
        shown.show(Triad(1, 2, 10.5));
        QCOMPARE(readout->text(), QStringLiteral("Accel z: 10.500 m/s2"));
        QVERIFY(readout->minimumSizeHint().width() > readout_width);
        QCOMPARE(page->minimumSizeHint().width(), width + readout->minimumSizeHint().width() - readout_width);
    }

    void tick_updates_the_tab_while_it_is_shown()
    {
        // The tick hands pending samples to the tab only while it is current, and before the
        // real-time charts take them: the labels show the latest pending sample.
        WorkingFolder folder;
        live_test::LiveWindow live;
        live.txb().accel_in_ms2 = true;
        auto* tabs = live.child<QTabWidget>("tabWidget_charts");
        auto* accel_x = live.child<QLabel>("label_accelX");
        auto* gyro_z = live.child<QLabel>("label_gyroZ");
        const QString before = accel_x->text();

        live.append_samples(0, 5, 0, 0.01);
        tabs->setCurrentIndex(0);
        live.window->ui_timer_tick();
        QCOMPARE(accel_x->text(), before);

        live.append_samples(5, 5, 0.05, 0.01);
        tabs->setTabVisible(4, true);
        tabs->setCurrentIndex(4);
        live.window->ui_timer_tick();
        QCOMPARE(accel_x->text(),
                 QStringLiteral("Accel x: %1 m/s2").arg(live_test::value_of(0, 9), 0, 'f', 3));
        QCOMPARE(gyro_z->text(), QStringLiteral("Gyro z: %1\u00B0/s").arg(live_test::value_of(8, 9), 0, 'f', 3));
    }
};

QTEST_MAIN(TestAttitudeWindow)
#include "tst_attitude_window.moc"
