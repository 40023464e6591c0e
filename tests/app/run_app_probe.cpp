// Stands in for the program when tst_run_app starts scripts/run-app.sh --emulated: the real
// window, started as the script starts the program, connects to the first board of its port list
// with the connect button and waits until the family is detected and samples stream. It prints
//
//     probe pid PID
//     streaming from PORT (DESCRIPTION): family FAMILY, RATE samples per second
//
// and exits 0, or prints why not and exits 1 after 30 s. With --stay it keeps the window open and
// streaming after the line, until it is stopped; with --close-when FILE it keeps it so until FILE
// exists, then closes the window as a user does, and exits with the event loop's result.
//
// With --update NAME it then tries a firmware update as a user does: puts the board into boot
// mode from the update page, connects again, and starts the update of the file NAME in the
// folder of the board's link. It prints
//
//     firmware key file PATH            (the path the program was given, never the key)
//     update page: TEXT > TEXT > ...    (the page's texts in turn)
//     update box: TITLE | TEXT          (the box that ends the update)
//
// before it goes on as above, or prints why not and exits 1 after 60 s.
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

#include "BoardWindow.h"
#include "FirmwareKey.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"
#include "WindowTabs.h"

using namespace window_test;

namespace {

bool wait_for(const std::function<bool()>& done, QDeadlineTimer deadline)
{
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

int failed(const char* why)
{
    std::printf("probe failed: %s\n", why);
    std::fflush(stdout);
    return 1;
}

// The update of `file` as a user tries it, from the board in its normal firmware.
int try_update(MainWindow& window, UserStandIn& user, const QString& file)
{
    std::printf("firmware key file %s\n", qPrintable(qEnvironmentVariable(FirmwareKey::path_variable)));
    std::fflush(stdout);
    const QDeadlineTimer deadline(60000);
    auto* tools = child<QTabWidget>(&window, "tabWidget_tools");
    QTest::mouseClick(tools->tabBar(), Qt::LeftButton, {}, tools->tabBar()->tabRect(tools_tab_update).center());
    if (tools->currentIndex() != tools_tab_update)
        return failed("the update page did not open");
    auto* info = child<QLabel>(&window, "label_txb_bl_info");
    QTest::mouseClick(child<QPushButton>(&window, "pushButton_txb_bl_boot"), Qt::LeftButton);
    // The board restarts into its boot loader and the window lets go of it (the stand-in reads
    // the box that says so).
    if (!wait_for([&window] { return !window.serial->isOpen(); }, deadline))
        return failed("the board did not restart into boot mode");
    QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
    if (!wait_for([&] { return info->text() == QLatin1String("TXB is in Boot Mode."); }, deadline))
        return failed("the board did not report boot mode");

    QStringList texts;
    QObject::connect(&window.txb->update, &QUpdate::update_message, &window,
                     [&texts](bool, bool message_box, const QString& str_info, const QString&) {
                         if (!message_box && !str_info.isEmpty() && texts.value(texts.size() - 1) != str_info)
                             texts << str_info;
                     });
    const size_t boxes_before = user.boxes.size();
    auto* field = child<QLineEdit>(&window, "lineEdit_txb_bl_file_address");
    field->clear();
    QTest::keyClicks(field, file);
    auto* update = child<QPushButton>(&window, "pushButton_txb_bl_update");
    if (!update->isEnabled())
        return failed("the update button stays disabled");
    QTest::mouseClick(update, Qt::LeftButton);
    if (!wait_for([&] { return user.boxes.size() > boxes_before; }, deadline))
        return failed("the update did not end");
    std::printf("update page: %s\n", qPrintable(texts.join(QStringLiteral(" > "))));
    const UserStandIn::Box& box = user.boxes[boxes_before];
    std::printf("update box: %s | %s\n", qPrintable(box.title), qPrintable(box.text));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool stay = arguments.contains(QStringLiteral("--stay"));
    const qsizetype close_option = arguments.indexOf(QStringLiteral("--close-when"));
    const QString close_file = close_option >= 0 ? arguments.value(close_option + 1) : QString();
    const qsizetype update_option = arguments.indexOf(QStringLiteral("--update"));
    const QString update_name = update_option >= 0 ? arguments.value(update_option + 1) : QString();
    std::printf("probe pid %lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
    std::fflush(stdout);

    UserStandIn user;
    MainWindow window;
    window.show();
    const QDeadlineTimer deadline(30000);
    auto* ports = child<QComboBox>(&window, "comboBox_ports");
    if (!wait_for([ports] { return ports->count() > 0 && ports->isEnabled(); }, deadline))
        return failed("no port listed");
    // The item's text is the board's description, its data the port.
    const QString port = ports->currentData().toString();
    QTest::mouseClick(child<QPushButton>(&window, "pushButton_connect"), Qt::LeftButton);
    if (!window.serial->isOpen())
        return failed("the port did not open");
    if (!wait_for([&window] { return window.txb->sensor && window.txb->sensor_state == Sensor_Detect_Status::Detected; },
                  deadline))
        return failed("no sensor detected");
    auto* rate = child<QLabel>(&window, "label_sensor_sps");
    // The rate as first counted: a second's count may fall back while the machine is busy.
    int counted = 0;
    if (!wait_for([&] { return (counted = rate->text().section(QLatin1Char(' '), -1).toInt()) > 0; }, deadline))
        return failed("no samples counted");
    const uint64_t arrived = window.txb->sample_arrivals;
    if (!wait_for([&] { return window.txb->sample_arrivals > arrived; }, deadline))
        return failed("the samples stopped");
    std::printf("streaming from %s (%s): family %s, %d samples per second\n", qPrintable(port), qPrintable(ports->currentText()),
                qPrintable(window.txb->sensor->family), counted);
    std::fflush(stdout);
    if (!update_name.isEmpty()) {
        if (const int failure = try_update(window, user, QFileInfo(port).dir().filePath(update_name)))
            return failure;
    }
    if (stay)
        return QApplication::exec();
    if (!close_file.isEmpty()) {
        // The test names the file once it has seen what lives while the program runs.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            if (QFileInfo::exists(close_file)) {
                poll.stop();
                window.close();
            }
        });
        poll.start(20);
        return QApplication::exec();
    }
    window.ui_timer.stop();
    window.serial->close();
    return 0;
}
