// The board's side of the link ends while the window streams and records: the emulated board
// runs as its own process, and the test kills it.
#include <QtTest>

#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <ctime>

#include "BoardWindow.h"
#include "QSerialPortAsync.h"

using namespace window_test;

namespace {

double main_thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The emulator program behind `link`; it streams its sensor once the window has connected.
bool start_board(QProcess& process, const QString& link)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/trelmo_board_emulator");
    if (!QFileInfo::exists(program)) {
        qWarning("%s is not built", qPrintable(program));
        return false;
    }
    process.start(program, {link});
    if (!process.waitForStarted(20000))
        return false;
    return QTest::qWaitFor([&] { return process.canReadLine() && QFileInfo(link).isSymLink(); }, 20000);
}

// The times of the data file's rows (its first column).
QList<double> row_times(const QString& path, QString* header)
{
    QFile file(path);
    QList<double> times;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return times;
    *header = QString::fromUtf8(file.readLine()).trimmed();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        times << line.left(line.indexOf(',')).toDouble();
    }
    return times;
}

}  // namespace

class TestPortLoss : public QObject
{
    Q_OBJECT

private slots:
    void board_process_killed_while_streaming_and_recording()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("txb"));
        QProcess board;
        QVERIFY(start_board(board, link));

        UserStandIn user;
        ExtraPorts extra({ExtraPorts::entry(link, board_description)});
        MainWindow window;
        QTXB& txb = *window.txb;
        auto* connect = child<QPushButton>(&window, "pushButton_connect");
        QTest::mouseClick(connect, Qt::LeftButton);
        QVERIFY(window.serial->isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(txb.sensor_state, Sensor_Detect_Status::Detected, 20000);

        txb.data_file_name = dir.filePath(QStringLiteral("data.csv"));
        txb.set_recording(true);
        QVERIFY(txb.recording);
        const uint64_t first = txb.sample_arrivals;
        QTRY_VERIFY_WITH_TIMEOUT(txb.sample_arrivals >= first + 100, 20000);
        const uint64_t received = txb.sample_arrivals - first;

        board.kill();
        QVERIFY(board.waitForFinished(20000));
        QTRY_VERIFY_WITH_TIMEOUT(!window.serial->isOpen(), 10000);

        // Shown as a disconnect that names the port and says the board went away, not the
        // system's text of the failed read ("Resource temporarily unavailable").
        QVERIFY(!window.ui_timer.isActive());
        QCOMPARE(connect->toolTip(), QStringLiteral("Connect to COM port"));
        QCOMPARE(icon_image(connect->icon()), resource_image("connect.png"));
        const QString lost = QStringLiteral("Connection to ") + link +
                             QStringLiteral(" lost: the board was unplugged or switched off, or its port closed.");
        QCOMPARE(status_text(window), lost);
        QCOMPARE(window.messages.filter(QStringLiteral("|Warning| ") + lost).size(), qsizetype(1));

        // The recording ended with its file closed and every row written, one per sample
        // received, at even steps of board time.
        QVERIFY(!txb.recording);
        QVERIFY(!txb.data_writer);
        QString header;
        const QList<double> times = row_times(txb.data_file_name, &header);
        QCOMPARE(header, txb.data_csv_header().trimmed());
        QCOMPARE(uint64_t(times.size()), txb.data_lines);
        QVERIFY2(uint64_t(times.size()) >= received, qPrintable(QString::number(times.size())));
        QVERIFY(times.size() >= 2);
        const double step = times[1] - times[0];
        QVERIFY2(step > 0, qPrintable(QString::number(step)));
        for (qsizetype i = 1; i < times.size(); ++i)
            QVERIFY2(qAbs(times[i] - times[i - 1] - step) < 1e-6, qPrintable(QString::number(i)));

        // Nothing keeps the main thread busy any more (a port left open retries its writes on
        // every loop turn). Half the time is a loose bound for an idle loop.
        QElapsedTimer wall;
        wall.start();
        const double cpu_before = main_thread_cpu_seconds();
        QTest::qWait(1000);
        const double busy = (main_thread_cpu_seconds() - cpu_before) / (double(wall.nsecsElapsed()) * 1e-9);
        QVERIFY2(busy < 0.5, qPrintable(QString::number(busy)));

        // The board comes back behind the same name, and a connect reaches it.
        QProcess again;
        QVERIFY(start_board(again, link));
        QTest::mouseClick(connect, Qt::LeftButton);
        QVERIFY(window.serial->isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(txb.sensor_state, Sensor_Detect_Status::Detected, 20000);
        const uint64_t before = txb.sample_arrivals;
        QTRY_VERIFY_WITH_TIMEOUT(txb.sample_arrivals > before + 10, 20000);
        QCOMPARE(connect->toolTip(), QStringLiteral("Disconnect"));
        QTest::mouseClick(connect, Qt::LeftButton);
        QVERIFY(!window.serial->isOpen());
        again.terminate();
        QVERIFY(again.waitForFinished(20000));
    }
};

QTEST_MAIN(TestPortLoss)
#include "tst_port_loss.moc"
