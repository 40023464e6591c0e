// Boot mode against the emulated board as it runs by hand, streaming its sensor: put in boot
// mode from the update page and connected again, the board answers as its boot loader and
// nothing else, so the window keeps the boot layout, with no sensor, no samples and no
// warnings, for as long as it stays there.
#include <QtTest>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "BoardWindow.h"
#include "EmuFittedModels.h"
#include "EmuLiveSensor.h"
#include "EmuRegisterFileService.h"
#include "EmuSensorService.h"
#include "QSerialPortAsync.h"

using namespace window_test;

namespace {

constexpr int timeout = 20000;

// The layout of boot mode, or what differs from it.
QString boot_layout_breaks(MainWindow& window)
{
    QStringList broken;
    auto* tools = child<QTabWidget>(&window, "tabWidget_tools");
    if (tools->currentIndex() != 5)
        broken << QStringLiteral("tools tab %1 shown").arg(tools->currentIndex());
    for (int tab = 0; tab < 5; ++tab)
        if (tools->isTabEnabled(tab))
            broken << QStringLiteral("tools tab %1 enabled").arg(tab);
    for (const char* name : {"tabWidget_charts", "groupBox_sensor", "groupBox_charts_shared_tools"})
        if (child<QWidget>(&window, name)->isEnabled())
            broken << QStringLiteral("%1 enabled").arg(QLatin1String(name));
    if (!child<QWidget>(&window, "groupBox_txb_bl")->isEnabled())
        broken << QStringLiteral("update group disabled");
    if (child<QLabel>(&window, "label_txb_bl_info")->text() != QLatin1String("TXB is in Boot Mode."))
        broken << child<QLabel>(&window, "label_txb_bl_info")->text();
    if (window.has_warning || !window.messages.isEmpty())
        broken << QStringLiteral("messages: ") + window.messages.join(QLatin1Char('|'));
    return broken.join(QStringLiteral("; "));
}

}  // namespace

class TestBootModeEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void boot_loader_shows_only_the_boot_layout()
    {
        UserStandIn user;
        Boards boards;
        EmuBoard& board = boards.add();
        const QString family = QStringLiteral("TVA6xx(D)");
        const QString model = EmuFittedModels::of(family);
        QVERIFY(board.add_service<EmuLiveSensor>().fit(family, model));
        QVERIFY(board.sensor().set_sensor(family, {model}));
        QVERIFY(board.register_file().load_family(family));
        ExtraPorts extra({ExtraPorts::entry(board.port_path(), board_description)});
        MainWindow window;
        QTXB& txb = *window.txb;

        // Running normally: the sensor is there and streams.
        QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
        QVERIFY(window.serial->isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(txb.sensor_state == Sensor_Detect_Status::Detected && txb.sample_arrivals > 0,
                                 timeout);

        // Into boot mode from the update page: the board restarts into its boot loader and the
        // window lets go of it.
        child<QTabWidget>(&window, "tabWidget_tools")->setCurrentIndex(5);
        auto* boot = child<QPushButton>(&window, "pushButton_txb_bl_boot");
        QCOMPARE(boot->text(), QStringLiteral("Put TXB to Boot Mode"));
        QTest::mouseClick(boot, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.serial->isOpen(), timeout);
        QTRY_COMPARE_WITH_TIMEOUT(user.boxes.size(), std::size_t(1), timeout);
        QCOMPARE(user.boxes[0].title, QStringLiteral("Entering Boot Mode"));

        // Connected again, the boot loader answers the mode request.
        QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
        QVERIFY(window.serial->isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(boot_layout_breaks(window), QString(), timeout);
        QCOMPARE(boot->text(), QStringLiteral("Enter TXB to Normal Mode"));

        // Ten seconds on: every message was a mode reply, and the layout never changed.
        const uint64_t arrivals = txb.sample_arrivals;
        const uint64_t messages = txb.message_count;
        int mode_replies = 0;
        QObject::connect(&txb, &QTXB::txb_mode_detected, &window,
                         [&mode_replies](TXB_Mode_Status status) { mode_replies += status == TXB_Mode_Status::Boot; });
        QStringList seen;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &window, [&] {
            const QString broken = boot_layout_breaks(window);
            if (!broken.isEmpty() && !seen.contains(broken))
                seen << broken;
        });
        look.start(100);
        QTest::qWait(10000);
        look.stop();
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QLatin1Char('\n'))));
        QCOMPARE(txb.message_count - messages, uint64_t(mode_replies));
        QCOMPARE(txb.sample_arrivals, arrivals);
        QCOMPARE(txb.sensor_state, Sensor_Detect_Status::Unknown);
        QCOMPARE(user.boxes.size(), std::size_t(1));

        window.ui_timer.stop();
        window.serial->close();
    }
};

QTEST_MAIN(TestBootModeEndToEnd)
#include "tst_boot_mode_e2e.moc"
