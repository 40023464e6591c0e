// The chart tools of the main window driven by real input on its charts: the zoom band and the
// drag, keys, wheel and double click, the context menu, the mouse mode, and synchronised groups.
#include "ChartWindow.h"

#include <QCheckBox>
#include <QCursor>
#include <QIcon>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>

#include <optional>

using namespace chart_window_test;

// Lets Window travel through QVariant, which QTest::addColumn and QFETCH need for the `start` and
// `expected` columns below. The macro specialises a Qt template, so it has to stand outside any
// namespace and before the first use.
Q_DECLARE_METATYPE(chart_window_test::Window)

namespace {

// About two pixels of the plot, as a fraction of its size.
constexpr double pixel_tolerance = 0.003;

// The four values are x0, x1, y0, y1 as fractions of the chart's full range, with y counted from
// the bottom. A window of 0.3 to 0.6 on an axis running from 0 to 10 shows 3 to 6.
const Window full{0, 1, 0, 1};
const Window middle_half{0.25, 0.75, 0.25, 0.75};

// Sets the axes directly, without any input event, so a test can start from a zoomed chart. It
// writes `y_axis`, so it does not suit the interrupt chart, whose rows lie on `y_category_axis`.
void show_window(QChartViewWithScrollBar* view, const Window& w)
{
    const double xw = view->full_x_max - view->full_x_min;
    const double yh = view->full_y_max - view->full_y_min;
    view->x_axis.setRange(view->full_x_min + w.x0 * xw, view->full_x_min + w.x1 * xw);
    view->y_axis.setRange(view->full_y_min + w.y0 * yh, view->full_y_min + w.y1 * yh);
}

// QIcon has no equality operator, so both icons are rendered at the same size and their pixels
// compared. The two sizes must stay equal, or the images would differ for the same file.
bool same_image(const QIcon& icon, const char* file)
{
    return icon.pixmap(25, 25).toImage() == QIcon(QLatin1String(file)).pixmap(25, 25).toImage();
}

// `start` moved by whole pixels of the plot (y upwards); with `clamped`, kept inside the full range.
Window moved_by_pixels(QChartViewWithScrollBar* view, const Window& start, QPointF pixels, bool clamped = false)
{
    // The plot shows only the part of the range in `start`, so one pixel is worth that part
    // divided by the plot size. With a window 0.3 wide on a plot of 600 pixels, 60 pixels are 0.3
    // * 60 / 600 = 0.03. The chart must be laid out by now, since the plot area is read here.
    const QRectF plot = view->chart()->plotArea();
    double dx = pixels.x() * (start.x1 - start.x0) / plot.width();
    double dy = pixels.y() * (start.y1 - start.y0) / plot.height();
    // The shift is limited, not the two ends one by one, so the window keeps its width. From
    // 0.895..0.995 on a plot of 500 pixels, 100 pixels would be 0.02, but only 0.005 is left: the
    // result is 0.9..1.
    if (clamped) {
        dx = std::clamp(dx, -start.x0, 1 - start.x1);
        dy = std::clamp(dy, -start.y0, 1 - start.y1);
    }
    return Window{start.x0 + dx, start.x1 + dx, start.y0 + dy, start.y1 + dy};
}

// A right click at `at` (viewport coordinates) that opens the chart's context menu.
void right_click(ChartWindow& w, QChartViewWithScrollBar* view, const QPointF& at)
{
    // The menu opens and is answered within the press: move_from_the_menu_drags_at_once sees the
    // new mode before any release. The choice therefore has to be prepared before this is called.
    w.press(view, at, Qt::RightButton);
    w.release(view, at, Qt::RightButton);
}

// Opens the context menu at the middle of the plot and chooses `entry` from it.
void choose_in_the_middle(ChartWindow& w, QChartViewWithScrollBar* view, const QString& entry)
{
    // Prepared before the click, because the menu is already answered when the press returns.
    // `entry` is captured by value, so the handler does not depend on this function's argument.
    ChartWindow::choose_from_menu([entry](QMenu*) { return entry; });
    right_click(w, view, ChartWindow::plot_point(view, 0.5, 0.5));
}

} // namespace

// A macro and not a function, so that a failure is reported at the caller's line and ends the test
// function itself. Both windows appear twice in it, so pass expressions without side effects. A
// braced Window needs parentheses around it, or the preprocessor splits it at its commas.
#define COMPARE_WINDOW_WITHIN(actual, expected, tolerance)                                                           \
    QVERIFY2(near(actual, expected, tolerance),                                                                    \
             qPrintable(describe(actual) + QStringLiteral(" instead of ") + describe(expected)))
// Loose enough for positions rounded to pixels, but too loose for a scroll by one pixel: with two
// pixels at about 0.003, one pixel of a window 0.3 wide moves it by only about 0.00045. Scroll
// tests therefore pass 1e-6 to the macro above.
#define COMPARE_WINDOW(actual, expected) COMPARE_WINDOW_WITHIN(actual, expected, pixel_tolerance)

// Each private slot is a test, and a slot with the suffix `_data` fills the table for the test of
// the same name, which then runs once per row. Every test builds its own window, so modes, zooms
// and chart heights do not carry over between rows.
class TestChartTools : public QObject
{
    Q_OBJECT

private:
    // The window on its full-view page with the acceleration chart filled and laid out.
    struct FullView
    {
        // Owns the main window. `accel` points into it and is valid only as long as this object
        // lives; it is null until open_full_view has succeeded.
        ChartWindow w;
        QChartViewWithScrollBar* accel = nullptr;
    };

    // With `start`, the acceleration chart then shows that part of its full range.
    static bool open_full_view(FullView& f, const std::optional<Window>& start = std::nullopt)
    {
        // Failure is returned and not checked with QVERIFY here, since that macro would leave only
        // this helper and let the test go on with a null chart. Callers wrap the call in QVERIFY.
        f.accel = f.w.show_filled(1, "chartView_fv_accel");
        if (f.accel && start)
            show_window(f.accel, *start);
        return f.accel != nullptr;
    }

private slots:
    // Pointer positions count y from the top of the plot, while `expected` counts it from the
    // bottom, so the y values of a row are mirrored between the two.
    void band_zoom_data()
    {
        QTest::addColumn<QPointF>("from");  // fractions of the plot from its top left corner
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPoint>("to_pixels");  // added to `to`
        QTest::addColumn<bool>("band");
        QTest::addColumn<Window>("expected");

        // This row and the next draw the same rectangle from opposite corners: the direction of
        // the drag must not matter.
        QTest::newRow("drawn downwards") << QPointF(0.25, 0.25) << QPointF(0.75, 0.75) << QPoint() << true << middle_half;
        QTest::newRow("drawn upwards") << QPointF(0.75, 0.75) << QPointF(0.25, 0.25) << QPoint() << true << middle_half;
        // Shows the mirrored y: 0.6 to 0.9 from the top is 0.1 to 0.4 from the bottom.
        QTest::newRow("uneven") << QPointF(0.1, 0.6) << QPointF(0.4, 0.9) << QPoint() << true
                                << Window{0.1, 0.4, 0.1, 0.4};
        // The end at 1.2, 1.3 is cut back to the plot's corner at 1, 1. That leaves the right half
        // of x and the lower half of y.
        QTest::newRow("released beyond the plot")
            << QPointF(0.5, 0.5) << QPointF(1.2, 1.3) << QPoint() << true << Window{0.5, 1, 0, 0.5};
        // A move by 3 pixels covers 4, as both corners belong to the band. This is too small to
        // count as a zoom, so a click with a slight tremble leaves the full range in place.
        QTest::newRow("4 by 4 pixels") << QPointF(0.5, 0.5) << QPointF(0.5, 0.5) << QPoint(3, 3) << true << full;
        // One pixel more is enough to zoom. The empty window given here only marks the middle:
        // band_zoom does not compare it but checks this row by its size.
        QTest::newRow("5 by 5 pixels") << QPointF(0.5, 0.5) << QPointF(0.5, 0.5) << QPoint(4, 4) << true
                                       << Window{0.5, 0.5, 0.5, 0.5};
        // 0.03 of the plot's width left of its edge no band may start, even though the pointer
        // then moves into the plot.
        QTest::newRow("pressed on the axis labels")
            << QPointF(-0.03, 0.5) << QPointF(0.5, 0.8) << QPoint() << false << full;
    }

    void band_zoom()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QPoint, to_pixels);
        QFETCH(bool, band);
        QFETCH(Window, expected);
        FullView f;
        QVERIFY(open_full_view(f));
        MainWindow* window = f.w.window.get();
        QChartViewWithScrollBar* view = f.accel;
        const QRectF plot = view->chart()->plotArea();
        // Both positions are worked out before the press, from the plot as it is laid out at full
        // range; the pixels are added after the fraction is converted, so they count the same on a
        // plot of any size.
        const QPointF start = ChartWindow::plot_point(view, from.x(), from.y());
        const QPointF end = ChartWindow::plot_point(view, to.x(), to.y()) + QPointF(to_pixels);

        f.w.press(view, start);
        // Checked right after the press: the band is active from there on, not from the first
        // move.
        QCOMPARE(window->band_active, band);
        // Stops halfway first, so the band has to be updated from one move to the next and not
        // just drawn once.
        f.w.move(view, (start + end) / 2);
        f.w.move(view, end);
        if (band) {
            // The band follows the pointer but never leaves the plot.
            const QPointF clamped(std::clamp(end.x(), plot.left(), plot.right()),
                                  std::clamp(end.y(), plot.top(), plot.bottom()));
            // The band's geometry is checked in window coordinates, so both corners are mapped
            // there. For a band drawn upwards the start is the lower right corner, and
            // `normalized` puts the corners in order before the comparison.
            const QRect expected_band =
                QRect(f.w.in_window(view, start), f.w.in_window(view, clamped)).normalized();
            const QRect shown = window->rubber_band->geometry();
            // Allows two pixels in all per corner, x and y together, for the rounding of
            // fractional plot positions to whole pixels.
            QVERIFY2((shown.topLeft() - expected_band.topLeft()).manhattanLength() <= 2
                         && (shown.bottomRight() - expected_band.bottomRight()).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("band %1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
            QVERIFY(window->rubber_band->isVisible());
        }
        f.w.release(view, end);

        const Window shown = visible(view);
        // Cannot go through COMPARE_WINDOW: with two pixels at about 0.003, five are about 0.0075,
        // more than the tolerance from the empty window in the row. The size is checked instead to
        // be above zero and below 0.01.
        if (to_pixels == QPoint(4, 4)) {
            // Five pixels each way: a zoom to a small square at the middle of the chart.
            QVERIFY2(shown.x1 - shown.x0 > 0 && shown.x1 - shown.x0 < 0.01, qPrintable(describe(shown)));
            QVERIFY2(shown.y1 - shown.y0 > 0 && shown.y1 - shown.y0 < 0.01, qPrintable(describe(shown)));
            // The band starts at the middle and grows to the right, so its left end is the one
            // that stays at 0.5.
            QVERIFY2(std::abs(shown.x0 - 0.5) < pixel_tolerance, qPrintable(describe(shown)));
        } else {
            COMPARE_WINDOW(shown, expected);
        }
        QVERIFY(!window->band_active);
        // The rubber band may still be null, as in the row pressed on the axis labels, where no
        // band was started.
        QVERIFY(!window->rubber_band || !window->rubber_band->isVisible());
        // The cross belongs to zoom mode, so a finished zoom leaves the mode as it was.
        QCOMPARE(view->viewport()->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(f.w.status(), QString());
    }

    // The y axis of this chart holds categories, not a measured range. The band therefore selects
    // time only and covers the plot from top to bottom, although the pointer moves just from 0.4
    // to 0.5 of the height.
    void band_on_the_interrupt_chart_spans_the_plot_height()
    {
        ChartWindow w;
        QChartViewWithScrollBar* view = w.show_filled(1, "chartView_fv_interrupts");
        QVERIFY(view);
        MainWindow* window = w.window.get();
        const QRectF plot = view->chart()->plotArea();
        const QPointF start = ChartWindow::plot_point(view, 0.3, 0.4);
        const QPointF end = ChartWindow::plot_point(view, 0.6, 0.5);

        w.press(view, start);
        w.move(view, end);
        // Read before the release, while the band is still in use.
        const QRect band = window->rubber_band->geometry();
        // Only y matters here, so the x of the mapped point is 0. Truncation gives the whole
        // pixels that the band's edges are compared with exactly, without the two pixels of slack
        // that band_zoom grants.
        QCOMPARE(band.top(), w.in_window(view, QPointF(0, std::trunc(plot.top()))).y());
        QCOMPARE(band.bottom(), w.in_window(view, QPointF(0, std::trunc(plot.top() + plot.height()))).y());
        w.release(view, end);

        const double full_width = view->full_x_max - view->full_x_min;
        // Dividing without subtracting the minimum first works because the filled chart's full x
        // range begins at 0.
        QVERIFY(std::abs(view->x_axis.min() / full_width - 0.3) < pixel_tolerance);
        QVERIFY(std::abs(view->x_axis.max() / full_width - 0.6) < pixel_tolerance);
        QCOMPARE(view->y_category_axis.min(), view->full_y_min);
        QCOMPARE(view->y_category_axis.max(), view->full_y_max);

        // Keys zoom it in time only, too.
        QTest::keyClick(view, Qt::Key_Plus);
        // The band left 0.3 of the range visible and the key halves that to about 0.15. The bound
        // of 0.2 lies between the two, so it tells a zoom from none.
        QVERIFY(view->x_axis.max() - view->x_axis.min() < 0.2 * full_width);
        QCOMPARE(view->y_category_axis.min(), view->full_y_min);
        QCOMPARE(view->y_category_axis.max(), view->full_y_max);
    }

    // Each zoom key halves or doubles the visible window about its middle, on both axes. The
    // status line speaks up only when a zoom out meets an end of the full range.
    void zoom_keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Window>("start");
        QTest::addColumn<Window>("expected");
        QTest::addColumn<QString>("status");

        QTest::newRow("+ at full range") << int(Qt::Key_Plus) << full << middle_half << QString();
        // A chart already at its full range stays there without a message, unlike one that reaches
        // an end during the zoom.
        QTest::newRow("- at full range") << int(Qt::Key_Minus) << full << full << QString();
        // x is 0.3 wide around 0.45, so doubling gives 0.15..0.75; y is 0.2 wide around 0.5 and
        // gives 0.3..0.7. Both fit, so no message is shown.
        QTest::newRow("- inside the full range")
            << int(Qt::Key_Minus) << Window{0.3, 0.6, 0.4, 0.6} << Window{0.15, 0.75, 0.3, 0.7} << QString();
        // Doubling 0..0.6 about 0.3 would give -0.3..0.9, which is 1.2 wide and so more than the
        // whole range. The chart then shows 0..1, not just 0..0.9, while y doubles freely.
        QTest::newRow("- past the left end") << int(Qt::Key_Minus) << Window{0, 0.6, 0.4, 0.6}
                                             << Window{0, 1, 0.3, 0.7}
                                             << QStringLiteral("End of Zoom Out in Horizontal range");
        // Here y would become -0.1..1.1 and ends at 0..1, while x still has room on both sides.
        // The message names only the direction that was cut.
        QTest::newRow("- past both ends of y") << int(Qt::Key_Minus) << Window{0.3, 0.6, 0.2, 0.8}
                                               << Window{0.15, 0.75, 0, 1}
                                               << QStringLiteral("End of Zoom Out in Vertical range");
        QTest::newRow("other keys") << int(Qt::Key_Q) << Window{0.3, 0.6, 0.4, 0.6} << Window{0.3, 0.6, 0.4, 0.6}
                                    << QString();
    }

    void zoom_keys()
    {
        QFETCH(int, key);
        QFETCH(Window, start);
        QFETCH(Window, expected);
        QFETCH(QString, status);
        FullView f;
        QVERIFY(open_full_view(f, start));

        QTest::keyClick(f.accel, Qt::Key(key));
        COMPARE_WINDOW(visible(f.accel), expected);
        QCOMPARE(f.w.status(), status);
    }

    void zoom_in_stops_at_its_limit()
    {
        FullView f;
        QVERIFY(open_full_view(f));
        // The visible span is set to 5e-7 directly, since reaching it by keys would take many
        // presses.
        f.accel->x_axis.setRange(5, 5 + 5e-7);
        const double y_min = f.accel->y_axis.min();

        // Halving about the middle would move the left end to 5 + 1.25e-7. QCOMPARE on doubles
        // allows a relative difference of about 1e-12, so it notices even this small step.
        QTest::keyClick(f.accel, Qt::Key_Plus);
        QCOMPARE(f.accel->x_axis.min(), 5.0);
        QCOMPARE(f.accel->x_axis.max(), 5 + 5e-7);
        // y is still at its full range and could be zoomed, but the limit on x stops the whole
        // step, so neither axis changes.
        QCOMPARE(f.accel->y_axis.min(), y_min);
        QCOMPARE(f.w.status(), QStringLiteral("End of Zoom In"));
    }

    // An arrow key moves the window by one pixel of the plot, and with Shift by 100. The message
    // appears only when the move is cut short at an end of the full range.
    void scroll_keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Window>("start");
        QTest::addColumn<QPoint>("pixels");  // expected move of the visible window, y upwards
        QTest::addColumn<QString>("status");

        const Window zoomed{0.3, 0.6, 0.3, 0.6};
        // Modifiers are kept as plain int in the table and turned back into flags in scroll_keys.
        const int none = Qt::NoModifier;
        // With the whole range visible there is nowhere to go, and the key is ignored without a
        // message.
        QTest::newRow("Right, not zoomed") << int(Qt::Key_Right) << none << full << QPoint() << QString();
        QTest::newRow("Right") << int(Qt::Key_Right) << none << zoomed << QPoint(1, 0) << QString();
        QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << zoomed << QPoint(-1, 0)
                                   << QString();
        QTest::newRow("Shift+Right") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << zoomed << QPoint(100, 0)
                                     << QString();
        // Ctrl wins over Shift: the step is one pixel again, not 100.
        QTest::newRow("Ctrl+Shift+Right") << int(Qt::Key_Right) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                          << zoomed << QPoint(1, 0) << QString();
        QTest::newRow("Shift+Up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << zoomed << QPoint(0, 100)
                                  << QString();
        QTest::newRow("Down") << int(Qt::Key_Down) << none << zoomed << QPoint(0, -1) << QString();
        // 0.005 is left on the right, while 100 pixels of a window 0.1 wide are about 0.015 at the
        // scale of `pixel_tolerance`. The move is cut to end at 0.9..1 and the message appears.
        // The three rows below do the same at the other ends.
        QTest::newRow("Shift+Right at the right end")
            << int(Qt::Key_Right) << int(Qt::ShiftModifier) << Window{0.895, 0.995, 0.3, 0.6} << QPoint(100, 0)
            << QStringLiteral("End of Right Scroll range");
        QTest::newRow("Shift+Left at the left end") << int(Qt::Key_Left) << int(Qt::ShiftModifier)
                                                    << Window{0.005, 0.105, 0.3, 0.6} << QPoint(-100, 0)
                                                    << QStringLiteral("End of Left Scroll range");
        QTest::newRow("Shift+Up at the top") << int(Qt::Key_Up) << int(Qt::ShiftModifier)
                                             << Window{0.3, 0.6, 0.895, 0.995} << QPoint(0, 100)
                                             << QStringLiteral("End of UP Scroll range");
        QTest::newRow("Shift+Down at the bottom") << int(Qt::Key_Down) << int(Qt::ShiftModifier)
                                                  << Window{0.3, 0.6, 0.005, 0.105} << QPoint(0, -100)
                                                  << QStringLiteral("End of Down Scroll range");
    }

    void scroll_keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(Window, start);
        QFETCH(QPoint, pixels);
        QFETCH(QString, status);
        FullView f;
        QVERIFY(open_full_view(f, start));

        QTest::keyClick(f.accel, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        // A move by whole pixels of the plot, kept inside the full range.
        COMPARE_WINDOW_WITHIN(visible(f.accel), moved_by_pixels(f.accel, start, pixels, true), 1e-6);
        // Depends on the same cut as the window above: a message is expected just in the rows
        // whose move does not fit.
        QCOMPARE(f.w.status(), status);
    }

    // 120 is one notch of a common wheel in Qt's angle units. Without Shift only its sign counts
    // and the chart moves one pixel; with Shift the value itself is the number of pixels. Ctrl
    // turns the move sideways.
    void wheel_scrolls_data()
    {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("pixels");

        QTest::newRow("turn up") << QPoint(0, 120) << int(Qt::NoModifier) << QPoint(0, 1);
        QTest::newRow("turn down") << QPoint(0, -120) << int(Qt::NoModifier) << QPoint(0, -1);
        QTest::newRow("Shift: fast") << QPoint(0, 120) << int(Qt::ShiftModifier) << QPoint(0, 120);
        // A turn down becomes a move to the left, so the negative sign is carried over from y to
        // x.
        QTest::newRow("Ctrl: sideways") << QPoint(0, -120) << int(Qt::ControlModifier) << QPoint(-1, 0);
        QTest::newRow("Ctrl+Shift: fast sideways")
            << QPoint(0, 120) << int(Qt::ControlModifier | Qt::ShiftModifier) << QPoint(120, 0);
    }

    void wheel_scrolls()
    {
        QFETCH(QPoint, delta);
        QFETCH(int, modifiers);
        QFETCH(QPoint, pixels);
        // Far enough from both ends that even the 120 pixels of the fast rows fit, which is why
        // the expected window is worked out without clamping.
        const Window start{0.3, 0.6, 0.3, 0.6};
        FullView f;
        QVERIFY(open_full_view(f, start));

        f.w.wheel(f.accel, ChartWindow::plot_point(f.accel, 0.5, 0.5), delta, Qt::KeyboardModifiers(modifiers));

        COMPARE_WINDOW_WITHIN(visible(f.accel), moved_by_pixels(f.accel, start, pixels), 1e-6);
    }

    void alt_wheel_zooms_around_the_pointer_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<Window>("start");
        QTest::addColumn<Window>("expected");

        QTest::newRow("middle, vertical turn") << QPointF(0.5, 0.5) << QPoint(0, 120) << full << middle_half;
        // On some platforms Qt reports a wheel turned with Alt held as a horizontal delta, so both
        // forms have to zoom.
        QTest::newRow("middle, horizontal delta") << QPointF(0.5, 0.5) << QPoint(120, 0) << full << middle_half;
        // Half the range centred on 0.1 would begin at -0.15. The window instead stays centred on
        // the pointer and shrinks to the distance to the near edge, 0.1 each way: 0..0.2. In y the
        // pointer is in the middle and the plain half remains.
        QTest::newRow("near the left edge")
            << QPointF(0.1, 0.5) << QPoint(0, 120) << full << Window{0, 0.2, 0.25, 0.75};
        // 0.95 from the top is 0.05 from the bottom. The distances to the near edges are 0.1 in x
        // and 0.05 in y, which gives 0.8..1 and 0..0.1.
        QTest::newRow("near the bottom right corner")
            << QPointF(0.9, 0.95) << QPoint(0, 120) << full << Window{0.8, 1, 0, 0.1};
        // The middle of the plot is 0.45 in x and 0.5 in y of the full range, and doubling about
        // that point gives the same window as the minus key.
        QTest::newRow("turned down: zoom out") << QPointF(0.5, 0.5) << QPoint(0, -120) << Window{0.3, 0.6, 0.4, 0.6}
                                               << Window{0.15, 0.75, 0.3, 0.7};
        QTest::newRow("on the axis labels") << QPointF(-0.03, 0.5) << QPoint(0, 120) << full << full;
    }

    void alt_wheel_zooms_around_the_pointer()
    {
        QFETCH(QPointF, pointer);
        QFETCH(QPoint, delta);
        QFETCH(Window, start);
        QFETCH(Window, expected);
        FullView f;
        QVERIFY(open_full_view(f, start));

        // The pointer is a fraction of the plot on screen, so on a zoomed chart it refers to the
        // visible window and not to the full range.
        f.w.wheel(f.accel, ChartWindow::plot_point(f.accel, pointer.x(), pointer.y()), delta, Qt::AltModifier);
        COMPARE_WINDOW(visible(f.accel), expected);
    }

    // A turn the chart uses ends with it: over a zoomed chart the chart scrolls and the page
    // around it stays. A chart at its full range has no use for the turn, and the page scrolls.
    void wheel_stays_with_a_zoomed_chart()
    {
        FullView f;
        QVERIFY(open_full_view(f, Window{0.3, 0.6, 0.3, 0.6}));
        // A chart taller than the window: the page scrolls both ways.
        f.accel->frame->setMinimumHeight(3 * f.w.window->height());
        auto* page = f.w.child<QScrollArea>("scrollArea_fv")->verticalScrollBar();
        // The new minimum height takes effect when the layout runs, so the test waits until the
        // page has something to scroll.
        QTRY_VERIFY(page->maximum() > 0);
        // In the middle the page could move either way. At its upper end an unchanged position
        // after a turn up would prove nothing.
        page->setValue(page->maximum() / 2);
        const int kept = page->value();
        // The taller frame changes the plot's size and with it the worth of a pixel, so the chart
        // must be laid out again before positions and the starting window are taken.
        QVERIFY(ChartWindow::settle(f.accel));
        const Window start = visible(f.accel);

        f.w.wheel(f.accel, ChartWindow::plot_point(f.accel, 0.5, 0.5), QPoint(0, 120));
        COMPARE_WINDOW_WITHIN(visible(f.accel), moved_by_pixels(f.accel, start, QPoint(0, 1)), 1e-6);
        QCOMPARE(page->value(), kept);

        f.accel->reset_x_range();
        f.accel->reset_y_range();
        // The same chart, now at full range: a turn down has to pass through it and increase the
        // page's scroll value.
        f.w.wheel(f.accel, ChartWindow::plot_point(f.accel, 0.5, 0.5), QPoint(0, -120));
        COMPARE_WINDOW(visible(f.accel), full);
        QVERIFY2(page->value() > kept, qPrintable(QString::number(page->value())));
    }

    void double_click_resets()
    {
        FullView f;
        QVERIFY(open_full_view(f, Window{0.3, 0.6, 0.3, 0.6}));

        // Sent to the native window and not to the chart, so the event takes Qt's usual way to the
        // widget under the pointer. The position must therefore be in window coordinates.
        QTest::mouseDClick(f.w.window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           f.w.in_window(f.accel, ChartWindow::plot_point(f.accel, 0.5, 0.5)));
        COMPARE_WINDOW(visible(f.accel), full);
    }

    void resize_keys()
    {
        FullView f;
        QVERIFY(open_full_view(f));
        QWidget* frame = f.accel->frame;
        // The starting height on which the numbers below rest: each key changes it by 50, and 150
        // is the least it goes down to.
        QCOMPARE(frame->minimumHeight(), 250);

        QTest::keyClick(f.accel, Qt::Key_Asterisk);
        QCOMPARE(frame->minimumHeight(), 300);
        // From 300 down to the limit, with no message, not even on the press that reaches 150.
        // Only the next press, which would go below, is refused and reported.
        for (int expected : {250, 200, 150}) {
            QTest::keyClick(f.accel, Qt::Key_Slash);
            QCOMPARE(frame->minimumHeight(), expected);
            QCOMPARE(f.w.status(), QString());
        }
        QTest::keyClick(f.accel, Qt::Key_Slash);
        QCOMPARE(frame->minimumHeight(), 150);
        QCOMPARE(f.w.status(), QStringLiteral("Cannot shrink chart more!"));
    }

    void mouse_mode_toggles_on_every_chart()
    {
        FullView f;
        QVERIFY(open_full_view(f));
        MainWindow* window = f.w.window.get();
        auto* button = f.w.child<QPushButton>("pushButton_mouse_mode");

        // `status` and `cursor` describe the mode just entered, while `tip` names the mode that
        // the next toggle would bring.
        struct Step
        {
            uint32_t mode;
            const char* status;
            const char* tip;
            Qt::CursorShape cursor;
            const char* icon;
        };
        // The order of the steps counts: the window starts in mode 0, so the first toggle gives 1
        // and the second returns to 0.
        for (const Step& step : {Step{1, "Mouse Mode changed to Scroll mode", "change to Zoom mode", Qt::OpenHandCursor,
                                      ":/files/arrow_cursor.png"},
                                 Step{0, "Mouse Mode changed to Zoom mode", "change to Scroll mode", Qt::CrossCursor,
                                      ":/files/hand_cursor.png"}}) {
            QTest::keyClick(f.accel, Qt::Key_M, Qt::ControlModifier);
            QCOMPARE(window->mouse_mode, step.mode);
            QCOMPARE(f.w.status(), QLatin1String(step.status));
            QCOMPARE(button->toolTip(), QLatin1String(step.tip));
            QVERIFY(same_image(button->icon(), step.icon));
            // Checked before the loop, which would pass without looking at anything if the list
            // were empty. The number has to be updated whenever a chart is added or removed.
            QCOMPARE(window->charts.size(), 29);
            for (QChartViewWithScrollBar* view : std::as_const(window->charts))
                QCOMPARE(view->viewport()->cursor().shape(), step.cursor);
        }
    }

    void ctrl_y_on_any_chart_toggles_the_full_view_synchronisation()
    {
        ChartWindow w;
        MainWindow* window = w.window.get();
        // Charts of neither full-view group: the loaded file's and a real-time one.
        for (const auto& [tab, name] : {std::pair{6, "chartView_load_accel"}, std::pair{0, "chartView_rt_gyro"}}) {
            QChartViewWithScrollBar* view = w.show_filled(tab, name);
            QVERIFY(view);
            // Switched on and off again within each round, so the second chart also starts with
            // the flag cleared.
            QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
            QVERIFY2(window->fv_da_synchronised, name);
            QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
            QVERIFY2(!window->fv_da_synchronised, name);
        }
        // Holds although one of the two charts is chartView_load_accel: Ctrl+Y there does not
        // touch the flag of the loaded charts.
        QVERIFY(!window->load_charts_synced);
    }

    void scroll_mode_drag_follows_the_pointer()
    {
        const Window start{0.3, 0.6, 0.3, 0.6};
        FullView f;
        QVERIFY(open_full_view(f, start));
        MainWindow* window = f.w.window.get();
        QChartViewWithScrollBar* view = f.accel;
        // Leaves zoom mode, where the same press and moves would draw a band or, on the labels, do
        // nothing.
        QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);

        // A press on the axis labels drags as well as one on the plot.
        const QPointF from = ChartWindow::plot_point(view, -0.03, 0.5);
        f.w.press(view, from);
        QVERIFY(window->dragging);
        QCOMPARE(view->viewport()->cursor().shape(), Qt::ClosedHandCursor);
        // Two moves to 60, 20 in all. The result must match the whole distance once, so a drag
        // that counted the first part again at the second move would fail.
        f.w.move(view, from + QPointF(30, 10));
        f.w.move(view, from + QPointF(60, 20));
        f.w.release(view, from + QPointF(60, 20));
        QVERIFY(!window->dragging);
        QCOMPARE(view->viewport()->cursor().shape(), Qt::OpenHandCursor);

        // Dragged right and down: the data move with the pointer.
        const Window expected = moved_by_pixels(view, start, QPointF(-60, 20));
        COMPARE_WINDOW_WITHIN(visible(view), expected, 1e-6);

        // Moves after the release leave the chart alone.
        f.w.move(view, from + QPointF(100, 50));
        QVERIFY(near(visible(view), expected, 1e-6));
    }

    void context_menu_entries()
    {
        FullView f;
        QVERIFY(open_full_view(f));
        const QPointF at = ChartWindow::plot_point(f.accel, 0.5, 0.5);
        // The empty string at index 3 is a gap, filled in the loop with the entry that depends on
        // the mouse mode.
        const QStringList common{"Reset", "Save Image", "Save CSV", "", "Zoom In", "Zoom Out", "Enlarge", "Shrink",
                                 "Disable Chart"};

        // The menu offers the mode not in use: "Move" while zooming, then "Zoom" after the toggle
        // at the end of the first round.
        for (const char* mode_entry : {"Move", "Zoom"}) {
            QStringList entries;
            bool icons = true;
            // The handler writes into `entries` and `icons` by reference. Both live until the end
            // of the round, and the right click that runs it comes before that.
            ChartWindow::choose_from_menu([&](QMenu* menu) {
                for (QAction* action : menu->actions()) {
                    entries << action->text();
                    icons = icons && !action->icon().isNull();
                }
                return QString();  // closed without a choice
            });
            right_click(f.w, f.accel, at);
            QStringList expected = common;
            expected[3] = QLatin1String(mode_entry);
            QCOMPARE(entries, expected);
            QVERIFY(icons);
            // Closing the menu without a choice, and the right click itself, leave the range as it
            // was.
            COMPARE_WINDOW(visible(f.accel), full);
            QTest::keyClick(f.accel, Qt::Key_M, Qt::ControlModifier);
        }
    }

    // `height` is the frame's minimum height afterwards: 250 at the start, and 50 more or less for
    // the two size entries. The zoom entries expect the same windows as the plus and minus keys.
    void context_menu_acts_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<Window>("start");
        QTest::addColumn<Window>("expected");
        QTest::addColumn<int>("height");

        const Window zoomed{0.3, 0.6, 0.4, 0.6};
        QTest::newRow("Reset") << "Reset" << zoomed << full << 250;
        QTest::newRow("Zoom In") << "Zoom In" << full << middle_half << 250;
        QTest::newRow("Zoom Out") << "Zoom Out" << zoomed << Window{0.15, 0.75, 0.3, 0.7} << 250;
        QTest::newRow("Enlarge") << "Enlarge" << zoomed << zoomed << 300;
        QTest::newRow("Shrink") << "Shrink" << zoomed << zoomed << 200;
    }

    void context_menu_acts()
    {
        QFETCH(QString, entry);
        QFETCH(Window, start);
        QFETCH(Window, expected);
        QFETCH(int, height);
        FullView f;
        QVERIFY(open_full_view(f, start));

        choose_in_the_middle(f.w, f.accel, entry);
        COMPARE_WINDOW(visible(f.accel), expected);
        QCOMPARE(f.accel->frame->minimumHeight(), height);
    }

    void context_menu_disables_the_chart()
    {
        FullView f;
        QVERIFY(open_full_view(f));
        choose_in_the_middle(f.w, f.accel, QStringLiteral("Disable Chart"));

        // Disabling has to show in three places: the boxes are unticked, the chart holds no
        // series, and the frame disappears from the page.
        for (QCheckBox* box : std::as_const(f.accel->check_boxes))
            QVERIFY(!box->isChecked());
        QVERIFY(f.accel->chart()->series().isEmpty());
        QVERIFY(!f.accel->frame->isVisible());
    }

    void move_from_the_menu_drags_at_once()
    {
        const Window start{0.3, 0.6, 0.3, 0.6};
        FullView f;
        QVERIFY(open_full_view(f, start));
        MainWindow* window = f.w.window.get();
        QChartViewWithScrollBar* view = f.accel;
        const QPointF at = ChartWindow::plot_point(view, 0.5, 0.5);

        ChartWindow::choose_from_menu([](QMenu*) { return QStringLiteral("Move"); });
        // Only a press, not the right_click helper: the button has to stay down, because the drag
        // starts as soon as "Move" is chosen and ends with the release.
        f.w.press(view, at, Qt::RightButton);
        QCOMPARE(window->mouse_mode, 1u);
        QVERIFY(window->dragging);
        QCOMPARE(view->viewport()->cursor().shape(), Qt::ClosedHandCursor);

        f.w.move(view, at + QPointF(40, 0));
        const Window expected = moved_by_pixels(view, start, QPointF(-40, 0));
        COMPARE_WINDOW_WITHIN(visible(view), expected, 1e-6);

        // The right button ends this drag, as it was the one that started it. The move after it
        // must have no effect.
        f.w.release(view, at + QPointF(40, 0), Qt::RightButton);
        QVERIFY(!window->dragging);
        f.w.move(view, at + QPointF(90, 0));
        QVERIFY(near(visible(view), expected, 1e-6));
    }

    void zoom_from_the_menu_starts_a_band_at_once()
    {
        FullView f;
        QVERIFY(open_full_view(f));
        MainWindow* window = f.w.window.get();
        QChartViewWithScrollBar* view = f.accel;
        // The menu holds "Zoom" only in scroll mode, so the mode is changed first.
        QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
        const QPointF at = ChartWindow::plot_point(view, 0.2, 0.2);

        ChartWindow::choose_from_menu([](QMenu*) { return QStringLiteral("Zoom"); });
        f.w.press(view, at, Qt::RightButton);
        QCOMPARE(window->mouse_mode, 0u);
        // The band starts at the point of the right press, without a second press of the left
        // button.
        QVERIFY(window->band_active);
        QVERIFY(!window->dragging);

        const QPointF end = ChartWindow::plot_point(view, 0.6, 0.6);
        f.w.move(view, end);
        f.w.release(view, end, Qt::RightButton);
        // From 0.2 to 0.6 counted from the top is 0.4 to 0.8 from the bottom. The extra
        // parentheses keep the macro from splitting the braces at the commas.
        COMPARE_WINDOW(visible(view), (Window{0.2, 0.6, 0.4, 0.8}));
    }

    void synchronised_group_data()
    {
        QTest::addColumn<bool>("loaded_group");
        QTest::addColumn<bool>("synchronised");
        QTest::newRow("full view and data analysis") << false << true;
        QTest::newRow("full view alone") << false << false;
        QTest::newRow("loaded file") << true << true;
        QTest::newRow("loaded file alone") << true << false;
    }

    void synchronised_group()
    {
        QFETCH(bool, loaded_group);
        QFETCH(bool, synchronised);
        ChartWindow w;
        QVERIFY(w.exposed());
        MainWindow* window = w.window.get();
        // Two charts of the group on the page shown, one on a page not shown, and one whose
        // frame is hidden (no data, no channel shown).
        const QStringList shown = loaded_group ? QStringList{"chartView_load_accel", "chartView_load_gyro"}
                                               : QStringList{"chartView_fv_accel", "chartView_fv_gyro"};
        const char* elsewhere = loaded_group ? "chartView_fv_accel" : "chartView_da_accel";
        const char* frameless = loaded_group ? "chartView_load_temp" : "chartView_fv_temp";
        w.show_tab(loaded_group ? 6 : 1);
        QList<QChartViewWithScrollBar*> views;
        for (const QString& name : shown) {
            views << w.view(qPrintable(name));
            ChartWindow::fill(views.last());
        }
        QChartViewWithScrollBar* hidden = w.view(elsewhere);
        ChartWindow::fill(hidden);
        QChartViewWithScrollBar* empty = w.view(frameless);
        // Makes sure the case is really tested: a visible frame would turn this into just another
        // chart on the page.
        QVERIFY(!empty->frame->isVisible());
        QVERIFY(ChartWindow::settle(views.first()));
        (loaded_group ? window->load_charts_synced : window->fv_da_synchronised) = synchronised;

        // Pressed on the first chart only, so a change on the last one can come only through
        // synchronisation.
        QTest::keyClick(views.first(), Qt::Key_Plus);
        COMPARE_WINDOW(visible(views.first()), middle_half);
        COMPARE_WINDOW(visible(views.last()), synchronised ? middle_half : full);
        // These two keep 0 to 10 even with synchronisation on: the zoom reaches only charts that
        // are on the page shown and have a visible frame.
        QCOMPARE(hidden->x_axis.min(), 0.0);
        QCOMPARE(hidden->x_axis.max(), 10.0);
        QCOMPARE(empty->x_axis.min(), 0.0);
        QCOMPARE(empty->x_axis.max(), 10.0);

        // "Reset" from the menu of the other chart brings the group back.
        hidden->x_axis.setRange(2.5, 7.5);
        choose_in_the_middle(w, views.last(), QStringLiteral("Reset"));
        // Without synchronisation the reset stays with the chart whose menu was used, and the
        // first one remains zoomed.
        COMPARE_WINDOW(visible(views.first()), synchronised ? full : middle_half);
        COMPARE_WINDOW(visible(views.last()), full);
        QCOMPARE(hidden->x_axis.min(), 2.5);
        QCOMPARE(hidden->x_axis.max(), 7.5);
        QCOMPARE(window->centralWidget()->cursor().shape(), Qt::ArrowCursor);
    }

    void synchronised_scroll_bars()
    {
        ChartWindow w;
        QVERIFY(w.exposed());
        MainWindow* window = w.window.get();
        w.show_tab(1);
        QChartViewWithScrollBar* accel = w.view("chartView_fv_accel");
        QChartViewWithScrollBar* gyro = w.view("chartView_fv_gyro");
        QChartViewWithScrollBar* interrupts = w.view("chartView_fv_interrupts");
        for (QChartViewWithScrollBar* view : {accel, gyro, interrupts})
            ChartWindow::fill(view);
        QVERIFY(ChartWindow::settle(accel));
        // Set before the key, so that all three charts are zoomed together and start from the same
        // time range.
        window->fv_da_synchronised = true;
        QTest::keyClick(accel, Qt::Key_Plus);
        // The bars are needed for the clicks below, and they are there only because the chart is
        // now zoomed.
        QVERIFY(accel->horizontal_bar->isVisible() && accel->vertical_bar->isVisible());

        // A page step on one chart's bars: the others show the same window and their bars follow.
        const auto page_up = [](QScrollBar* bar) {
            const bool horizontal = bar->orientation() == Qt::Horizontal;
            // Clicks 20 pixels before the far end of the bar, beyond the handle, which ends at
            // about three quarters after one zoom in. That makes a page step towards higher
            // values; on the vertical bar the click is near the bottom.
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                              horizontal ? QPoint(bar->width() - 20, bar->height() / 2)
                                         : QPoint(bar->width() / 2, bar->height() - 20));
        };
        page_up(accel->horizontal_bar);
        // The zoom put the left end at 2.5 of 10, so a value above 2.6 proves that the click moved
        // the bar.
        QVERIFY(accel->x_axis.min() > 2.6);
        page_up(accel->vertical_bar);
        for (QChartViewWithScrollBar* view : {gyro, interrupts}) {
            QCOMPARE(view->horizontal_bar->value(), accel->horizontal_bar->value());
            QCOMPARE(view->x_axis.min(), accel->x_axis.min());
            QCOMPARE(view->x_axis.max(), accel->x_axis.max());
        }
        // Only the gyro chart is compared here: the interrupt chart follows in time and keeps its
        // full category range.
        QCOMPARE(gyro->vertical_bar->value(), accel->vertical_bar->value());
        COMPARE_WINDOW(visible(gyro), visible(accel));
        QCOMPARE(interrupts->y_category_axis.min(), interrupts->full_y_min);

        // The interrupt chart's bar moves the others in time only.
        const Window gyro_before = visible(gyro);
        // Changes the value through the slider's own action and not by a click, so it lands
        // exactly on the minimum, whatever the size of the handle.
        interrupts->horizontal_bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(gyro->x_axis.min(), 0.0);
        QCOMPARE(accel->horizontal_bar->value(), 0);
        // The vertical position reached by the page step before must survive a move that comes
        // from a chart without a y window of its own.
        QCOMPARE(visible(gyro).y0, gyro_before.y0);

        // Without synchronisation each chart keeps its own.
        window->fv_da_synchronised = false;
        // Both charts stand at 0 from the step before, so after this click only `accel` may have
        // left it.
        page_up(accel->horizontal_bar);
        QVERIFY(accel->x_axis.min() > 0);
        QCOMPARE(gyro->x_axis.min(), 0.0);
    }
};

// Supplies `main` with an application object and runs all private slots. The moc file is included
// below because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestChartTools)
#include "tst_chart_tools.moc"
