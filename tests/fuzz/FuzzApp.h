#pragma once

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

// What every fuzz target needs once per process: an application object (signals, queued
// calls, event loops) and a quiet message log, since the program warns about every bad input
// and the fuzzer makes millions. A broken invariant of a target ends the run through fail().
class FuzzApp
{
public:
    static void init(char* program)
    {
        static int argc = 1;
        static char* argv[] = {program, nullptr};
        // Kept for the whole run and never destroyed: the fuzzer ends the process with exit().
        static QCoreApplication* application = new QCoreApplication(argc, argv);
        Q_UNUSED(application);
        qInstallMessageHandler(&FuzzApp::quiet);
    }

    [[noreturn]] static void fail(const char* what)
    {
        std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
        std::abort();
    }

private:
    static void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    }
};
