#pragma once

// What the benchmarks of the main window share: letting it run its events for a while, painting
// it at once, and its widgets by name (a missing one ends the benchmark).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"

inline void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

// Paints the window once, synchronously, OpenGL series included, then runs what that left
// pending.
inline void paint_now(QWidget& window)
{
    window.repaint();
    QCoreApplication::processEvents();
}

template <class T>
T* widget(MainWindow& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found) {
        std::fprintf(stderr, "no widget %s\n", name);
        std::exit(2);
    }
    return found;
}
