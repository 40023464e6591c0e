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
#include <sys/types.h>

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
        // Nothing is left to remove the folder; the board ends by itself and takes its link.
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
        QTemporaryDir temporary;
        QTemporaryDir data;
        QVERIFY(temporary.isValid() && data.isValid());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TRELMO_APP_PROGRAM"), bin + QStringLiteral("/app_run_app_probe"));
        environment.insert(QStringLiteral("TRELMO_BOARD_EMULATOR"), bin + QStringLiteral("/trelmo_board_emulator"));
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        environment.remove(QStringLiteral("TRELMO_EXTRA_PORTS"));
        // The output goes to a file, as to a terminal: a pipe that the test stops reading would
        // end the board as it writes, before it could take its link away.
        const QString output = data.filePath(QStringLiteral("output.txt"));
        QProcess script;
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.setStandardOutputFile(output);
        QStringList arguments{script_path(), QStringLiteral("--emulated"), QStringLiteral("--family"),
                              QStringLiteral("TVI73x")};
        // The window stays until the test has seen the board beside it, then closes.
        const QString close_file = data.filePath(QStringLiteral("close"));
        if (end == QLatin1String("closes"))
            arguments << QStringLiteral("--close-when") << close_file;
        else
            arguments << QStringLiteral("--stay");
        script.start(QStringLiteral("bash"), arguments);
        QVERIFY(script.waitForStarted());

        // Whatever fails, nothing started here outlives the test.
        QString emulator_pid;
        QString probe_pid;
        const auto left_over = qScopeGuard([&] {
            if (script.state() != QProcess::NotRunning) {
                script.terminate();
                script.waitForFinished(30000);
            }
            for (const QString& pid : {probe_pid, emulator_pid})
                if (!pid.isEmpty() && running(pid.toLongLong()))
                    ::kill(pid_t(pid.toLongLong()), SIGKILL);
        });

        QString text;
        emulator_pid =
            wait_for_line(script, output, text, QRegularExpression(QStringLiteral("emulated board \\(pid (\\d+)\\)")));
        QVERIFY2(!emulator_pid.isEmpty(), qPrintable(text));
        probe_pid = wait_for_line(script, output, text, QRegularExpression(QStringLiteral("probe pid (\\d+)")));
        QVERIFY2(!probe_pid.isEmpty(), qPrintable(text));
        const QString stream =
            wait_for_line(script, output, text, QRegularExpression(QStringLiteral("(streaming from .*)\n")));
        QVERIFY2(!stream.isEmpty(), qPrintable(text));

        // The window streamed from the board's own link, in a private folder, listed as a board,
        // and the board reports the family given after --emulated.
        const QRegularExpressionMatch streamed =
            QRegularExpression(QStringLiteral("^streaming from (.*)/txb \\(NRV TXB\\): family TVI73x, (\\d+) samples"))
                .match(stream);
        QVERIFY2(streamed.hasMatch(), qPrintable(stream));
        const QString folder = streamed.captured(1);
        QCOMPARE(QFileInfo(folder).dir().path(), temporary.path());
        QVERIFY2(QFileInfo(folder).fileName().startsWith(QLatin1String("trelmo-board.")), qPrintable(folder));
        QVERIFY(streamed.captured(2).toInt() > 0);
        QVERIFY(running(emulator_pid.toLongLong()));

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
        text = read_text(output);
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
