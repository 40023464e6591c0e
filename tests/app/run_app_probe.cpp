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
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

#include "BoardWindow.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"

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

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool stay = arguments.contains(QStringLiteral("--stay"));
    const qsizetype close_option = arguments.indexOf(QStringLiteral("--close-when"));
    const QString close_file = close_option >= 0 ? arguments.value(close_option + 1) : QString();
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
