// The start command with the emulated board: scripts/run-app.sh --emulated starts the emulated
// board on a link in a private temporary folder, starts the program with that link listed as a
// board, and stops the board however the program's run ends. The program here is
// app_run_app_probe, the real window that connects and waits for the samples (the script starts
// it in place of the built program when TRELMO_APP_PROGRAM names it).
#include <QtTest>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

#include "EmuBootService.h"
#include "FirmwareKey.h"

namespace {

QString script_path()
{
    return QDir::cleanPath(QStringLiteral(TRELMO_TEST_DATA) + QStringLiteral("/../../../scripts/run-app.sh"));
}

// A process that exited but was not reaped (its parent was killed) counts as gone.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) != "Z";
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

// scripts/run-app.sh --emulated with the probe as the program, in folders of the test's own,
// its output in a file, as on a terminal: a pipe that the test stops reading would end the board
// as it writes, before it could take its link away. Whatever fails, nothing started here
// outlives the test.
class Session
{
public:
    Session() { output = data.filePath(QStringLiteral("output.txt")); }
    ~Session()
    {
        if (script.state() != QProcess::NotRunning) {
            script.terminate();
            script.waitForFinished(30000);
        }
        for (const QString& pid : {probe_pid, emulator_pid})
            if (!pid.isEmpty() && running(pid.toLongLong()))
                ::kill(pid_t(pid.toLongLong()), SIGKILL);
    }

    bool start(const QStringList& options)
    {
        const QString bin = QCoreApplication::applicationDirPath();
        if (!temporary.isValid() || !data.isValid())
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TRELMO_APP_PROGRAM"), bin + QStringLiteral("/app_run_app_probe"));
        environment.insert(QStringLiteral("TRELMO_BOARD_EMULATOR"), bin + QStringLiteral("/trelmo_board_emulator"));
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        environment.remove(QStringLiteral("TRELMO_EXTRA_PORTS"));
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.setStandardOutputFile(output);
        script.start(QStringLiteral("bash"), QStringList{script_path(), QStringLiteral("--emulated")} + options);
        return script.waitForStarted();
    }

    // The first capture of `pattern` in the output so far, waiting up to 60 s for it; `text`
    // keeps the output read.
    QString wait_for(const QString& pattern) { return wait_for_line(script, output, text, QRegularExpression(pattern)); }

    QTemporaryDir temporary;
    QTemporaryDir data;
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
    void emulated_board_lives_as_long_as_the_program_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("exit_code");  // of the script; -1 for a script killed outright
        QTest::addColumn<bool>("folder_removed");
        QTest::newRow("window closes") << "closes" << 0 << true;
        QTest::newRow("program killed") << "program killed" << 128 + SIGKILL << true;
        QTest::newRow("interrupted") << "interrupted" << 130 << true;
        QTest::newRow("stopped") << "stopped" << 143 << true;
        // Nothing is left to remove the folder; the board ends by itself and takes its link and
        // the session's key.
        QTest::newRow("script killed") << "script killed" << -1 << false;
    }

    void emulated_board_lives_as_long_as_the_program()
    {
        QFETCH(QString, end);
        QFETCH(int, exit_code);
        QFETCH(bool, folder_removed);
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
        QVERIFY(session.start(arguments));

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

        const qint64 probe = probe_pid.toLongLong();
        if (end == QLatin1String("closes"))
            QVERIFY(QFile(close_file).open(QIODevice::WriteOnly));
        else if (end == QLatin1String("program killed"))
            QCOMPARE(::kill(pid_t(probe), SIGKILL), 0);
        else if (end == QLatin1String("interrupted"))
            QCOMPARE(::kill(pid_t(script.processId()), SIGINT), 0);
        else if (end == QLatin1String("stopped"))
            script.terminate();
        else if (end == QLatin1String("script killed"))
            script.kill();

        QVERIFY2(script.waitForFinished(30000), qPrintable(text));
        text = read_text(session.output);
        if (exit_code >= 0) {
            QCOMPARE(script.exitStatus(), QProcess::NormalExit);
            QCOMPARE(script.exitCode(), exit_code);
        }
        // Within a few seconds no board is left, and no program.
        QTRY_VERIFY2_WITH_TIMEOUT(!running(emulator_pid.toLongLong()), qPrintable(text), 10000);
        if (end == QLatin1String("script killed"))
            ::kill(pid_t(probe), SIGKILL);
        QTRY_VERIFY2_WITH_TIMEOUT(!running(probe), qPrintable(text), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo(folder + QStringLiteral("/txb")).isSymLink(), 5000);
        QCOMPARE(QFileInfo::exists(folder), !folder_removed);
        // However the session ended, the key went with it: with the script killed, the board took it.
        QVERIFY(!QFileInfo::exists(key_file));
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
                                   "--ramp", "--card-files N", "Program options"})
            QVERIFY2(text.contains(QLatin1String(option)), option);
    }
};

QTEST_MAIN(TestRunApp)
#include "tst_run_app.moc"
