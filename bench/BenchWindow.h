#pragma once

// What the benchmarks of the main window share: letting it run its events for a while, and its
// widgets by name (a missing one ends the benchmark).

#include <QAbstractAxis>
#include <QChart>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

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

// The series of a chart put on it for a baseline, on the axes the chart has, as the window
// shows them. The baseline hands the series their points itself: the view's own rebuilds of
// them (at every x or y range or plot area change) are switched off, or the ranges it sets
// would empty the series again from the view's empty stores.
inline void put_on_chart(QChartViewWithScrollBar* view, std::initializer_list<int> indexes)
{
    QObject::disconnect(&view->x_axis, &QValueAxis::rangeChanged, view, nullptr);
    QObject::disconnect(&view->x_log_axis, &QLogValueAxis::rangeChanged, view, nullptr);
    QObject::disconnect(&view->y_axis, &QValueAxis::rangeChanged, view, nullptr);
    QObject::disconnect(view->chart(), &QChart::plotAreaChanged, view, nullptr);
    view->frame->show();
    view->setVisible(true);
    view->setEnabled(true);
    for (int i : indexes) {
        QLineSeries* line = view->series[std::size_t(i)].get();
        if (!view->chart()->series().contains(line)) {
            view->chart()->addSeries(line);
            for (QAbstractAxis* axis : view->chart()->axes())
                line->attachAxis(axis);
        }
        line->setVisible(true);
    }
}

inline void set_ranges(QChartViewWithScrollBar* view, double x0, double x1, double low, double high)
{
    for (QAbstractAxis* axis : view->chart()->axes(Qt::Horizontal))
        axis->setRange(x0, x1);
    for (QAbstractAxis* axis : view->chart()->axes(Qt::Vertical))
        axis->setRange(low, high);
}
