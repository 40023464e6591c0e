// The start command with the emulated board: scripts/run-app.sh --emulated starts the emulated
// board on a link in a private temporary folder, starts the program with that link listed as a
// board, and ends the session with any of its parts. The program here is app_run_app_probe, the
// real window that connects and waits for the samples (the script starts it in place of the
// built program when TRELMO_APP_PROGRAM names it).
#include <QtTest>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "EmuBootService.h"
#include "FirmwareKey.h"
#include "WaitHold.h"

namespace {

QString script_path()
{
    return QDir::cleanPath(QStringLiteral(TRELMO_TEST_DATA) + QStringLiteral("/../../../scripts/run-app.sh"));
}

// A process's state letter from /proc ('Z': it exited and nobody reaped it yet); none for a
// process that is gone.
char process_state(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

// A process that exited but was not reaped (its parent was killed) counts as gone.
bool running(qint64 pid)
{
    const char state = process_state(pid);
    return state != 0 && state != 'Z';
}

// Whether `signal` was sent to the process and is still to come to it.
bool signal_waiting(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    quint64 pending = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
            pending |= line.mid(7).trimmed().toULongLong(nullptr, 16);
    return (pending >> (signal - 1)) & 1;
}

QString read_text(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// The first capture of `pattern` in what the script printed so far, waiting up to 60 s for it.
QString wait_for_line(QProcess& process, const QString& output, QString& text, const QRegularExpression& pattern)
{
    QDeadlineTimer deadline(60000);
    for (;;) {
        text = read_text(output);
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch())
            return match.captured(1);
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return QString();
        process.waitForFinished(200);
    }
}

// scripts/run-app.sh --emulated with the probe as the program, in folders of the test's own (its
// temporary folder the one given, where sessions share one), its output in a file, as on a
// terminal: a pipe that the test stops reading would end the board as it writes, before it could
// take its link away. The script runs in a process group of its own, as a terminal's shell
// starts a command, with Ctrl-C at its default, or ignored as in the background of another
// script. Each process of the session, whatever made it, carries the session's mark in its
// environment. Whatever fails, nothing started here outlives the test.
class Session
{
public:
    explicit Session(const QString& shared_temporary = QString())
        : temporary_path(shared_temporary.isEmpty() ? temporary.path() : shared_temporary),
          mark(QStringLiteral("TRELMO_TEST_SESSION=") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        output = data.filePath(QStringLiteral("output.txt"));
    }
    ~Session()
    {
        if (script.state() != QProcess::NotRunning) {
            ::kill(-pid_t(script.processId()), SIGKILL);
            script.waitForFinished(30000);
        }
        for (const qint64 pid : processes())
            ::kill(pid_t(pid), SIGKILL);
    }

    bool start(const QStringList& options, bool ctrl_c_ignored = false)
    {
        const QString bin = QCoreApplication::applicationDirPath();
        if (!temporary.isValid() || !data.isValid())
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TRELMO_APP_PROGRAM"), bin + QStringLiteral("/app_run_app_probe"));
        environment.insert(QStringLiteral("TRELMO_BOARD_EMULATOR"), bin + QStringLiteral("/trelmo_board_emulator"));
        environment.insert(QStringLiteral("TMPDIR"), temporary_path);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        environment.insert(mark.section(QLatin1Char('='), 0, 0), mark.section(QLatin1Char('='), 1));
        environment.remove(QStringLiteral("TRELMO_EXTRA_PORTS"));
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.setStandardOutputFile(output);
        script.setChildProcessModifier([ctrl_c_ignored] {
            ::setpgid(0, 0);
            ::signal(SIGINT, ctrl_c_ignored ? SIG_IGN : SIG_DFL);
        });
        script.start(QStringLiteral("bash"), QStringList{script_path(), QStringLiteral("--emulated")} + options);
        return script.waitForStarted();
    }

    // The first capture of `pattern` in the output so far, waiting up to 60 s for it; `text`
    // keeps the output read.
    QString wait_for(const QString& pattern) { return wait_for_line(script, output, text, QRegularExpression(pattern)); }

    // Sends `signal` to every process of the script's group, as a terminal's Ctrl-C does.
    bool signal_group(int signal) const { return ::kill(-pid_t(script.processId()), signal) == 0; }

    // The session's processes still running: those with its mark, the script's own shells too.
    QList<qint64> processes() const
    {
        QList<qint64> found;
        const QByteArray wanted = mark.toLocal8Bit();
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number || !running(pid))
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted))
                found << pid;
        }
        return found;
    }

    // Each running process of the session by its command line, for a failure's message.
    QString process_list() const
    {
        QStringList lines;
        for (const qint64 pid : processes())
            lines << QString::number(pid) + QLatin1Char(' ') +
                         read_text(QStringLiteral("/proc/%1/cmdline").arg(pid)).replace(QLatin1Char('\0'), QLatin1Char(' '));
        return lines.join(QLatin1Char('\n')) + QStringLiteral("\n--- output:\n") + read_text(output);
    }

    QTemporaryDir temporary;
    QTemporaryDir data;
    QString temporary_path;
    QString mark;
    QString output;
    QProcess script;
    QString text;
    QString emulator_pid;
    QString probe_pid;
};

// Permission bits of a file or folder.
mode_t mode_of(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(-1);
}

} // namespace

class TestRunApp : public QObject
{
    Q_OBJECT

private slots:
    // However the session ends, within a few seconds no process of it is left, neither the
    // folder nor the session's key; the script's status is that of what ended it.
    void emulated_session_ends_with_any_of_its_processes_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("ctrl_c_ignored");  // at the script's start
        QTest::addColumn<int>("exit_code");        // of the script; -1 for a script killed outright
        QTest::newRow("window closes") << "closes" << false << 0;
        QTest::newRow("program killed") << "program killed" << false << 128 + SIGKILL;
        QTest::newRow("board killed") << "board killed" << false << 128 + SIGKILL;
        QTest::newRow("interrupted") << "interrupted" << false << 128 + SIGINT;
        QTest::newRow("Ctrl-C") << "Ctrl-C" << false << 128 + SIGINT;
        // A script started so cannot answer Ctrl-C itself: the board ends of it, and that ends
        // the session.
        QTest::newRow("Ctrl-C, started in the background") << "Ctrl-C" << true << 128 + SIGINT;
        // The Ctrl-C comes to the script just as its wait takes the board's end (the board ends
        // of the Ctrl-C before the script, on a busy machine, is given a core): the board's end
        // is taken and its Ctrl-C trap interrupts the wait before it notes it.
        QTest::newRow("Ctrl-C as the wait takes the board's end") << "Ctrl-C, board first" << false << 128 + SIGINT;
        QTest::newRow("stopped") << "stopped" << false << 128 + SIGTERM;
        QTest::newRow("script killed") << "script killed" << false << -1;
    }

    void emulated_session_ends_with_any_of_its_processes()
    {
        QFETCH(QString, end);
        QFETCH(bool, ctrl_c_ignored);
        QFETCH(int, exit_code);
        const QString bin = QCoreApplication::applicationDirPath();
        QVERIFY2(QFileInfo::exists(bin + QStringLiteral("/trelmo_board_emulator")), "trelmo_board_emulator is not built");
        QVERIFY2(QFileInfo::exists(bin + QStringLiteral("/app_run_app_probe")), "app_run_app_probe is not built");
        Session session;
        QProcess& script = session.script;
        QString& text = session.text;
        QString& emulator_pid = session.emulator_pid;
        QString& probe_pid = session.probe_pid;
        QStringList arguments{QStringLiteral("--family"), QStringLiteral("TVI73x")};
        // The window stays until the test has seen the board beside it, then closes.
        const QString close_file = session.data.filePath(QStringLiteral("close"));
        if (end == QLatin1String("closes"))
            arguments << QStringLiteral("--close-when") << close_file;
        else
            arguments << QStringLiteral("--stay");
        QVERIFY(session.start(arguments, ctrl_c_ignored));

        emulator_pid = session.wait_for(QStringLiteral("emulated board \\(pid (\\d+)\\)"));
        QVERIFY2(!emulator_pid.isEmpty(), qPrintable(text));
        probe_pid = session.wait_for(QStringLiteral("probe pid (\\d+)"));
        QVERIFY2(!probe_pid.isEmpty(), qPrintable(text));
        const QString stream = session.wait_for(QStringLiteral("(streaming from .*)\n"));
        QVERIFY2(!stream.isEmpty(), qPrintable(text));

        // The window streamed from the board's own link, in a private folder, listed as a board,
        // and the board reports the family given after --emulated.
        const QRegularExpressionMatch streamed =
            QRegularExpression(QStringLiteral("^streaming from (.*)/txb \\(NRV TXB\\): family TVI73x, (\\d+) samples"))
                .match(stream);
        QVERIFY2(streamed.hasMatch(), qPrintable(stream));
        const QString folder = streamed.captured(1);
        QCOMPARE(QFileInfo(folder).dir().path(), session.temporary.path());
        QVERIFY2(QFileInfo(folder).fileName().startsWith(QLatin1String("trelmo-board.")), qPrintable(folder));
        QVERIFY(streamed.captured(2).toInt() > 0);
        QVERIFY(running(emulator_pid.toLongLong()));
        // The session's firmware key lives beside the link, for the user alone.
        const QString key_file = folder + QStringLiteral("/firmware.key");
        QCOMPARE(mode_of(key_file), mode_t(0600));

        if (end == QLatin1String("closes"))
            QVERIFY(QFile(close_file).open(QIODevice::WriteOnly));
        else if (end == QLatin1String("program killed"))
            QCOMPARE(::kill(pid_t(probe_pid.toLongLong()), SIGKILL), 0);
        else if (end == QLatin1String("board killed"))
            QCOMPARE(::kill(pid_t(emulator_pid.toLongLong()), SIGKILL), 0);
        else if (end == QLatin1String("interrupted"))
            QCOMPARE(::kill(pid_t(script.processId()), SIGINT), 0);
        else if (end == QLatin1String("Ctrl-C"))
            QVERIFY(session.signal_group(SIGINT));
        else if (end == QLatin1String("Ctrl-C, board first")) {
            // The script is held as it enters its wait, and goes on once the board has ended of
            // the Ctrl-C, with the Ctrl-C still to come to it.
            WaitHold hold(pid_t(script.processId()));
            if (!hold.held())
                QSKIP(qPrintable(hold.why()));
            QVERIFY(session.signal_group(SIGINT));
            QTRY_COMPARE_WITH_TIMEOUT(process_state(emulator_pid.toLongLong()), 'Z', 15000);
            QCOMPARE(hold.finish_wait(), emulator_pid.toLongLong());
            QVERIFY(signal_waiting(script.processId(), SIGINT));
            hold.release();
        }
        else if (end == QLatin1String("stopped"))
            script.terminate();
        else if (end == QLatin1String("script killed"))
            script.kill();

        QVERIFY2(script.waitForFinished(30000), qPrintable(session.process_list()));
        if (exit_code >= 0) {
            QCOMPARE(script.exitStatus(), QProcess::NormalExit);
            QCOMPARE(script.exitCode(), exit_code);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(session.processes().isEmpty(), qPrintable(session.process_list()), 15000);
        QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(folder), qPrintable(session.process_list()), 5000);
    }

    // A session killed whole at once (every process of it in one go, as a crash of the desktop
    // session may) leaves its folder with the key, which nothing of it is left to remove: the
    // next session removes it, and the folders that earlier runs left, but neither a live
    // session's folder nor one a session is making.
    void the_next_session_removes_what_a_killed_one_left()
    {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        Session live(shared.path());
        QVERIFY(live.start({QStringLiteral("--stay")}));
        live.emulator_pid = live.wait_for(QStringLiteral("emulated board \\(pid (\\d+)\\)"));
        const QString live_folder = live.wait_for(QStringLiteral("emulated board \\(pid \\d+\\) on (.*)/txb, listed"));
        QVERIFY2(!live_folder.isEmpty(), qPrintable(live.text));

        Session killed(shared.path());
        QVERIFY(killed.start({QStringLiteral("--stay")}));
        const QString killed_folder =
            killed.wait_for(QStringLiteral("emulated board \\(pid \\d+\\) on (.*)/txb, listed"));
        QVERIFY2(!killed_folder.isEmpty(), qPrintable(killed.text));
        killed.probe_pid = killed.wait_for(QStringLiteral("probe pid (\\d+)"));
        QVERIFY2(!killed.probe_pid.isEmpty(), qPrintable(killed.text));
        QVERIFY(killed.signal_group(SIGKILL));
        QVERIFY(killed.script.waitForFinished(30000));
        QTRY_VERIFY2_WITH_TIMEOUT(killed.processes().isEmpty(), qPrintable(killed.process_list()), 15000);
        QVERIFY(QFileInfo::exists(killed_folder + QStringLiteral("/firmware.key")));

        // What a run before the folder's lock left, and a folder just made, still without one.
        const QString earlier = shared.filePath(QStringLiteral("trelmo-board.earlier"));
        const QString making = shared.filePath(QStringLiteral("trelmo-board.making"));
        for (const QString& path : {earlier, making}) {
            QVERIFY(QDir().mkpath(path));
            QFile image(path + QStringLiteral("/firmware.bin"));
            QVERIFY(image.open(QIODevice::WriteOnly));
        }
        const timespec two_minutes_ago[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(earlier).constData(), two_minutes_ago, 0), 0);

        Session next(shared.path());
        const QString close_file = next.data.filePath(QStringLiteral("close"));
        QVERIFY(next.start({QStringLiteral("--close-when"), close_file}));
        const QString next_folder = next.wait_for(QStringLiteral("emulated board \\(pid \\d+\\) on (.*)/txb, listed"));
        QVERIFY2(!next_folder.isEmpty(), qPrintable(next.text));
        QVERIFY(!QFileInfo::exists(killed_folder));
        QVERIFY(!QFileInfo::exists(earlier));
        QVERIFY(QFileInfo::exists(making));
        QVERIFY(QFileInfo::exists(live_folder + QStringLiteral("/firmware.key")));
        QVERIFY(running(live.emulator_pid.toLongLong()));

        QVERIFY(QFile(close_file).open(QIODevice::WriteOnly));
        QVERIFY2(next.script.waitForFinished(30000), qPrintable(next.process_list()));
        QCOMPARE(next.script.exitCode(), 0);
        live.script.terminate();
        QVERIFY2(live.script.waitForFinished(30000), qPrintable(live.process_list()));
        QCOMPARE(live.script.exitCode(), 128 + SIGTERM);
        QTRY_VERIFY2_WITH_TIMEOUT(live.processes().isEmpty() && next.processes().isEmpty(),
                                  qPrintable(live.process_list() + next.process_list()), 15000);
        QVERIFY(!QFileInfo::exists(live_folder));
        QVERIFY(!QFileInfo::exists(next_folder));
    }

    // A new user tries the update page on the emulated board: the session made a key for the
    // program and the board alone, and a firmware file for it, which the script names. The
    // update runs to the board's end and the board holds the file's image; the key file is the
    // user's alone while the session lasts, its values appear nowhere, and it goes with the
    // session.
    void emulated_session_tries_a_firmware_update()
    {
        Session session;
        const QString close_file = session.data.filePath(QStringLiteral("close"));
        QVERIFY(session.start({QStringLiteral("--update"), QStringLiteral("firmware.bin"), QStringLiteral("--close-when"),
                               close_file}));
        const QString& text = session.text;
        session.emulator_pid = session.wait_for(QStringLiteral("emulated board \\(pid (\\d+)\\)"));
        QVERIFY2(!session.emulator_pid.isEmpty(), qPrintable(text));
        const QString folder = session.wait_for(QStringLiteral("emulated board \\(pid \\d+\\) on (.*)/txb, listed"));
        QCOMPARE(QFileInfo(folder).dir().path(), session.temporary.path());
        QCOMPARE(session.wait_for(QStringLiteral("run-app: a firmware file for it, to try an update in boot mode: (.*)\n")),
                 folder + QStringLiteral("/firmware.bin"));
        session.probe_pid = session.wait_for(QStringLiteral("probe pid (\\d+)"));
        QVERIFY2(!session.probe_pid.isEmpty(), qPrintable(text));

        const QString key_file = session.wait_for(QStringLiteral("firmware key file (.*)\n"));
        QCOMPARE(key_file, folder + QStringLiteral("/firmware.key"));
        // The steps in turn; a reply slowed past the response timer by a busy machine adds a
        // timeout and a repeat of its step, which are no fault here.
        QStringList steps;
        for (const QString& step : session.wait_for(QStringLiteral("update page: (.*)\n")).split(QStringLiteral(" > ")))
            if (step != QLatin1String("TXB response timeout.") && step != QLatin1String("TXB step failed.") &&
                steps.value(steps.size() - 1) != step)
                steps << step;
        QCOMPARE(steps.join(QStringLiteral(" > ")),
                 QStringLiteral("Erasing flash. > Get ID. > TXB ID detected. > Writing flash. > Verifying flash. > "
                                "Confirming update. > Update done."));
        QCOMPARE(session.wait_for(QStringLiteral("update box: (.*)\n")),
                 QStringLiteral("Update done. | Update done. TXB board will be restarted, wait until board startup "
                                "and connect it again."));
        // The board decrypts what it was sent to the file's image: it has the program's key.
        QCOMPARE(session.wait_for(QStringLiteral("(boot loader: .*)\n")),
                 QStringLiteral("boot loader: the confirmed image is that of ") + folder + QStringLiteral("/firmware.bin"));

        // While the session lasts: only the user reaches the key, which is no fixed one, and its
        // values are in no output and on no command line.
        QCOMPARE(mode_of(folder), mode_t(0700));
        QCOMPARE(mode_of(key_file), mode_t(0600));
        FirmwareKey key;
        QString error;
        QVERIFY2(key.load(key_file, &error), qPrintable(error));
        QVERIFY(key.key != EmuBootService::test_key().key);
        const QByteArray command_line = read_text(QStringLiteral("/proc/%1/cmdline").arg(session.emulator_pid)).toLocal8Bit();
        QVERIFY2(command_line.contains(key_file.toLocal8Bit()), command_line.constData());
        const QByteArray key_text = read_text(key_file).toLocal8Bit();
        const QByteArrayList values{key.key.toHex(), key.iv.toHex(),
                                    QByteArray::number(key.mask_a, 16).rightJustified(8, '0'),
                                    QByteArray::number(key.mask_b, 16).rightJustified(8, '0')};

        QVERIFY(QFile(close_file).open(QIODevice::WriteOnly));
        QVERIFY2(session.script.waitForFinished(30000), qPrintable(text));
        QCOMPARE(session.script.exitStatus(), QProcess::NormalExit);
        QCOMPARE(session.script.exitCode(), 0);
        const QByteArray output = read_text(session.output).toLocal8Bit();
        for (const QByteArray& value : values) {
            QVERIFY2(key_text.contains(value), value.constData());
            QVERIFY2(!output.contains(value), output.constData());
            QVERIFY2(!command_line.contains(value), command_line.constData());
        }
        QVERIFY(!QFileInfo::exists(key_file));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The emulator's options go to the board and the rest to the program; --help names both.
    void help_names_both_sets_of_options()
    {
        QProcess script;
        script.start(QStringLiteral("bash"), {script_path(), QStringLiteral("--emulated"), QStringLiteral("--help")});
        QVERIFY(script.waitForFinished(30000));
        QCOMPARE(script.exitCode(), 0);
        const QString text = QString::fromLocal8Bit(script.readAllStandardOutput());
        for (const char* option : {"--emulated", "--family NAME", "--model NAME", "--turning", "--calibration DEGC",
                                   "--ramp", "--card-files N", "--answer-writes", "--link-delay MS",
                                   "Program options"})
            QVERIFY2(text.contains(QLatin1String(option)), option);
    }
};

QTEST_MAIN(TestRunApp)
#include "tst_run_app.moc"
