#pragma once

// Runs each scenario of a benchmark in a child process of the same program (arguments: the
// scenario's name and the rounds), so that each memory peak is its own. The caller has made
// the application object. Returns how many children failed.

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <initializer_list>

inline int run_scenarios_in_children(std::initializer_list<const char*> scenarios, int rounds)
{
    int failures = 0;
    for (const char* scenario : scenarios) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(scenario), QString::number(rounds)});
        child.waitForFinished(-1);
        failures += child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0;
    }
    return failures;
}
