#pragma once

// Test support: the real main window, shown, in a working folder of its own, with helpers that
// fill its charts and send it real input: mouse events through the window's platform window (so
// they reach a chart's viewport as the user's would, window and viewport positions both), key
// clicks and wheel turns on a chart, and scripted answers to its dialogs.

#include <QtTest>

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>

#include "Dialogs.h"
#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QScanner.h"

namespace chart_window_test {

// Answers the window's file dialogs from a queue and its boxes by a rule, and keeps what they showed.
class ScriptedDialogs : public Dialogs
{
public:
    struct Request
    {
        QWidget* parent;
        QString caption;
        QString proposal;
        QString filter;
    };
    struct Box
    {
        QWidget* parent;
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QString informative;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton default_button;
    };

    ScriptedDialogs() { Dialogs::install(this); }
    ~ScriptedDialogs() override { Dialogs::install(nullptr); }

    QString save_file_name(QWidget* parent, const QString& caption, const QString& proposal,
                           const QString& filter, bool, const QString&) override
    {
        requests << Request{parent, caption, proposal, filter};
        return file_names.isEmpty() ? QString() : file_names.takeFirst();
    }

    QAbstractButton* run(QMessageBox& box) override
    {
        boxes << Box{box.parentWidget(),   box.icon(), box.windowTitle(), box.text(), box.informativeText(),
                     box.standardButtons(), box.standardButton(box.defaultButton())};
        if (during_box)
            during_box(box);
        return box.button(answer);
    }

    QStringList file_names;  // answers to the save dialogs, in turn; empty: cancelled
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::function<void(QMessageBox&)> during_box;  // the user reading the box
    QList<Request> requests;
    QList<Box> boxes;
};

class ChartWindow
{
public:
    ChartWindow()
        : previous(QDir::currentPath())
    {
        QDir::setCurrent(folder.path());
        window = std::make_unique<MainWindow>();
        window->resize(1500, 1100);
        window->show();
    }

    ~ChartWindow()
    {
        window.reset();
        QDir::setCurrent(previous);
    }

    // The window is up and its start-up port scan is over; the scan's report is wiped from the
    // status bar, so what it shows from now on comes from the charts.
    bool exposed()
    {
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        if (!QTest::qWaitFor([this] { return window->scanner->done; }, 20000))
            return false;
        window->statusBar()->clearMessage();
        return true;
    }

    template <class T>
    T* child(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }

    QChartViewWithScrollBar* view(const char* name) const { return child<QChartViewWithScrollBar>(name); }

    void show_tab(int index) { child<QTabWidget>("tabWidget_charts")->setCurrentIndex(index); }

    QString status() const { return window->statusBar()->currentMessage(); }

    // Every series of the view on the chart with 101 points over x 0 to 10; series i is a ramp
    // from -i - 1 to i + 1 (interrupt lines alternate between their two levels). The chart then
    // fits itself: the full x range is 0 to 10.
    static void fill(QChartViewWithScrollBar* view)
    {
        for (int i = 0; i < view->series_count; ++i) {
            QList<QPointF> points;
            for (int k = 0; k <= 100; ++k) {
                const double y = view->interrupt_chart ? 2 * (view->series_count - 1 - i) + (k / 10) % 2
                                                       : (i + 1) * (k / 50.0 - 1);
                points.append(QPointF(k / 10.0, y));
            }
            view->show_series(uint8_t(i));
            view->set_points(uint8_t(i), points);
        }
        view->rescale(0);
    }

    // Lets the charts lay themselves out after a change of data or ranges.
    static bool settle(QChartViewWithScrollBar* view)
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        return view->chart()->plotArea().width() > 100 && view->chart()->plotArea().height() > 50;
    }

    // Shows the page and fills the named chart on it: null when the window or the chart does not
    // come up laid out.
    QChartViewWithScrollBar* show_filled(int tab, const char* name)
    {
        if (!exposed())
            return nullptr;
        show_tab(tab);
        QChartViewWithScrollBar* chart = view(name);
        fill(chart);
        return settle(chart) ? chart : nullptr;
    }

    // A point of the plot area given as fractions of its width and height from its top left
    // corner, in viewport pixels.
    static QPointF plot_point(QChartViewWithScrollBar* view, double fx, double fy)
    {
        const QRectF plot = view->chart()->plotArea();
        return QPointF(plot.left() + fx * plot.width(), plot.top() + fy * plot.height());
    }

    QPoint in_window(QChartViewWithScrollBar* view, const QPointF& viewport_point) const
    {
        return view->viewport()->mapTo(window.get(), viewport_point.toPoint());
    }

    void press(QChartViewWithScrollBar* view, const QPointF& at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(window->windowHandle(), button, Qt::NoModifier, in_window(view, at));
    }
    void move(QChartViewWithScrollBar* view, const QPointF& at)
    {
        QTest::mouseMove(window->windowHandle(), in_window(view, at));
    }
    void release(QChartViewWithScrollBar* view, const QPointF& at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(window->windowHandle(), button, Qt::NoModifier, in_window(view, at));
    }
    void drag(QChartViewWithScrollBar* view, const QPointF& from, const QPointF& to)
    {
        press(view, from);
        move(view, (from + to) / 2);
        move(view, to);
        release(view, to);
    }

    // A wheel turn over the viewport as the platform delivers it, with the modifiers held; the
    // viewport leaves it to the view.
    void wheel(QChartViewWithScrollBar* view, const QPointF& at, const QPoint& angle_delta,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        hold(view, modifiers);
        QWidget* viewport = view->viewport();
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), angle_delta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(viewport, &event);
        hold(view, Qt::NoModifier);
    }

    // The keyboard state the application reports from now on.
    static void hold(QChartViewWithScrollBar* view, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(QEvent::KeyRelease, Qt::Key_unknown, modifiers);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(view, &event);
    }

    // Runs `pick` on the context menu as soon as it is open, then chooses the entry it names.
    static void choose_from_menu(std::function<QString(QMenu*)> pick)
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, pick] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            timer->stop();
            timer->deleteLater();
            const QString entry = pick(menu);
            for (QAction* action : menu->actions()) {
                if (action->text() == entry)
                    menu->setActiveAction(action);
            }
            QTest::keyClick(menu, entry.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        });
        timer->start(10);
    }

    QTemporaryDir folder;
    QString previous;
    std::unique_ptr<MainWindow> window;
};

// The visible x and y ranges as fractions of the full ranges (y counted from the bottom).
struct Window
{
    double x0, x1, y0, y1;
};

inline Window visible(QChartViewWithScrollBar* view)
{
    const double xw = view->full_x_max - view->full_x_min;
    const double yh = view->full_y_max - view->full_y_min;
    return {(view->x_axis.min() - view->full_x_min) / xw, (view->x_axis.max() - view->full_x_min) / xw,
            (view->y_axis.min() - view->full_y_min) / yh, (view->y_axis.max() - view->full_y_min) / yh};
}

inline bool near(const Window& a, const Window& b, double tolerance)
{
    return std::abs(a.x0 - b.x0) <= tolerance && std::abs(a.x1 - b.x1) <= tolerance
           && std::abs(a.y0 - b.y0) <= tolerance && std::abs(a.y1 - b.y1) <= tolerance;
}

inline QString describe(const Window& w)
{
    return QStringLiteral("x %1..%2 y %3..%4").arg(w.x0).arg(w.x1).arg(w.y0).arg(w.y1);
}

} // namespace chart_window_test
