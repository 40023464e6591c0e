// The chart view's range model: the scroll bars as windows on the full ranges, zoom, automatic
// rescaling, trimming, clamps, scrolling, scaling and reset, on linear, logarithmic and
// category axes.
#include <QtTest>

#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ChartFixture.h"

using chart_test::ChartFixture;
using chart_test::ChartOptions;
using chart_test::points_from;

namespace {

// The two ends of an axis range, lowest first, so that linear, logarithmic and category axes can
// be compared in one way.
struct Range
{
    double min;
    double max;
};

// The interrupts flag goes in separately from the axis types: the table-driven tests below set it
// where the y type is 2, while two tests pass it with both types 0 and still work on the category
// axis.
ChartOptions options_for(int x_type, int y_type, bool interrupts = false)
{
    ChartOptions options;
    options.x_axis_type = x_type;
    options.y_axis_type = y_type;
    options.interrupt_chart = interrupts;
    return options;
}

// Type 1 picks the logarithmic axis and every other value the linear one. The cast gives both
// branches of the conditional a common pointer type.
QAbstractAxis* x_in_use(QChartViewWithScrollBar* view)
{
    return view->x_axis_type == 1 ? static_cast<QAbstractAxis*>(&view->x_log_axis) : &view->x_axis;
}

// 1 is the logarithmic axis, 2 the category axis and anything else the linear one. It reads the
// view's present y_axis_type, so a test that changes that field changes what this returns.
QAbstractAxis* y_in_use(QChartViewWithScrollBar* view)
{
    if (view->y_axis_type == 1)
        return &view->y_log_axis;
    if (view->y_axis_type == 2)
        return &view->y_category_axis;
    return &view->y_axis;
}

// The logarithmic axis has to be asked for by itself, because QLogValueAxis does not derive from
// QValueAxis. QCategoryAxis does, so the second cast serves the category axis as well. Any other
// kind of axis would give a null pointer here.
Range range_of(const QAbstractAxis* axis)
{
    if (const auto* log = qobject_cast<const QLogValueAxis*>(axis))
        return {log->min(), log->max()};
    const auto* value = qobject_cast<const QValueAxis*>(axis);
    return {value->min(), value->max()};
}

// Sets the visible range through the axis's own setter, so whatever is connected to its range
// signals runs as it would after a real change. Takes the same axis kinds as range_of.
void set_range(QAbstractAxis* axis, double min, double max)
{
    if (auto* log = qobject_cast<QLogValueAxis*>(axis))
        log->setRange(min, max);
    else
        qobject_cast<QValueAxis*>(axis)->setRange(min, max);
}

// The tolerance is absolute up to a magnitude of 1 and relative above it: 0.05 may be off by 1e-9,
// 10000 by 1e-5. A NaN on either side compares false, so it counts as different.
bool same(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

// A macro and not a function, because QFAIL returns from the function it stands in: this way a
// wrong range ends the test itself and is reported at the line of the comparison. The do-while
// makes it one statement, so it can follow an if without braces. The axis is read once, but lo and
// hi are evaluated again for the message, so they must have no side effects.
#define COMPARE_RANGE(axis, lo, hi)                                                                                    \
    do {                                                                                                               \
        const Range r_ = range_of(axis);                                                                               \
        if (!same(r_.min, lo) || !same(r_.max, hi))                                                                    \
            QFAIL(qPrintable(QStringLiteral("range %1..%2, expected %3..%4").arg(r_.min).arg(r_.max).arg(lo).arg(hi)));\
    } while (false)


// One change of a live chart's series in a script of the kept-extremes test.
struct SeriesStep
{
    // Append and Restart share one path in the test, Restart only starting the x count and the
    // model again first. Reset acts on all series, whatever index the step carries.
    enum Kind
    {
        Append,   // append_points with the y values at the next x, trimmed to `window`
        Restart,  // the same with restart: the board's clock began again at x = 0
        Reset,    // reset_chart: every series emptied
        Replace,  // the series' points replaced from outside, at the next x
        Scale,    // scale_series by `factor` (a unit switch)
    };
    Kind kind;
    int series;
    // Only y values are given; the test hands out the x values 0, 1, 2 and so on from one count
    // shared by all series. Empty for Reset and Scale, and possibly for Append and Restart too.
    QList<double> ys;
    double window = 0;  // Append, Restart: the time scope; Scale: the factor
};
using SeriesScript = QList<SeriesStep>;

// The y range an automatic rescale of a linear (0) or logarithmic (1) chart gives, from a scan
// of every point of the series given; false when it leaves the range alone.
bool scanned_y_range(const QList<QList<QPointF>>& series, int y_type, Range* range)
{
    // Starting from infinities the wrong way round lets the first real value replace both, and
    // leaves min above max when there was none. Each comparison with NaN is false, so NaN values
    // pass through the scan without a check of their own.
    double min = std::numeric_limits<double>::infinity();
    double max = -min;
    double smallest_positive = min;
    for (const QList<QPointF>& points : series) {
        for (const QPointF& p : points) {
            if (p.y() < min)
                min = p.y();
            if (p.y() > max)
                max = p.y();
            if (p.y() > 0 && p.y() < smallest_positive)
                smallest_positive = p.y();
        }
    }
    // No point, or nothing but NaN, counts as a flat line at 0, which the linear case below turns
    // into -1..1.
    if (min > max)
        min = max = 0;
    // One decade of room on both sides: 0.5..20 becomes 0.05..200. The lower end starts from the
    // smallest positive value and not from min, which may be zero or negative. Without any
    // positive value *range stays as the caller filled it.
    if (y_type == 1) {
        if (!std::isfinite(smallest_positive))
            return false;
        *range = {smallest_positive / 10, max * 10};
        return true;
    }
    // A flat line has no height to take a share of, so it gets 1 on each side: 2 gives 1..3.
    // Otherwise the margin is a tenth of the height: 1..3 gives 0.8..3.2.
    if (min == max)
        *range = {min - 1, max + 1};
    else
        *range = {min - 0.1 * std::abs(max - min), max + 0.1 * std::abs(max - min)};
    return true;
}

} // namespace

// Lets a whole script be a column of a QTest data table. The macro specialises a template of the
// global namespace, so it has to stand outside the unnamed one, which is closed before it.
Q_DECLARE_METATYPE(SeriesScript)

namespace {
} // namespace

// Each slot ending in _data fills the table for the slot of the same name without that ending,
// which QTest then runs once per row. Every test builds its own ChartFixture, so no range, point
// or box state passes from one row or test to the next.
class TestChartRanges : public QObject
{
    Q_OBJECT

private slots:
    // A bar divides the full range into 1000000000 steps. The page is the visible share, the value
    // the distance of the visible start from the full minimum, and the maximum what the page
    // leaves over, so that value plus page ends at the full range's end.
    void bars_show_the_visible_part_of_the_full_range_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("axis_type");
        QTest::addColumn<double>("full_min");
        QTest::addColumn<double>("full_max");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("maximum");  // -1: not looked at

        // 2 of 10 units are visible, a page of 200000000. The start lies 2 units in, a value of
        // 200000000, and the maximum is 1000000000 - 200000000 = 800000000.
        QTest::newRow("x 2..4 of 0..10") << false << 0 << 0.0 << 10.0 << 2.0 << 4.0 << true << 200000000 << 200000000
                                         << 800000000;
        QTest::newRow("x whole range") << false << 0 << 0.0 << 10.0 << 0.0 << 10.0 << false << 1000000000 << 0 << -1;
        // The visible range starts below the full one, so there is no place in the full range for
        // the bar to show: it is hidden with a full page and value 0, just as for the whole range.
        QTest::newRow("x beyond the full range") << false << 0 << 0.0 << 10.0 << -1.0 << 5.0 << false << 1000000000 << 0
                                                 << -1;
        // 0.000000005 of 10 units is half a step. The horizontal bar keeps a page of at least 1
        // here, with the maximum one less than the scale, while the vertical bar in the next row
        // goes down to a page of 0.
        QTest::newRow("x narrower than a step") << false << 0 << 0.0 << 10.0 << 5.0 << 5.000000005 << true << 1
                                                << 500000000 << 999999999;
        QTest::newRow("y narrower than a step") << true << 0 << 0.0 << 10.0 << 5.0 << 5.000000005 << true << 0
                                                << 500000000 << 1000000000;
        // On a logarithmic axis the shares are taken in decades: 10..100 is the second of the four
        // decades of 1..10000, so both value and page are a quarter of the scale.
        QTest::newRow("x log 10..100 of 1..10000") << false << 1 << 1.0 << 10000.0 << 10.0 << 100.0 << true
                                                   << 250000000 << 250000000 << 750000000;
        QTest::newRow("y log 10..100 of 1..10000") << true << 1 << 1.0 << 10000.0 << 10.0 << 100.0 << true << 250000000
                                                   << 250000000 << 750000000;
        // The vertical value counts from the lower end of the range, as the horizontal one does
        // from the left: y 2..4 gives the same numbers as x 2..4.
        QTest::newRow("y 2..4 of 0..10") << true << 0 << 0.0 << 10.0 << 2.0 << 4.0 << true << 200000000 << 200000000
                                         << 800000000;
        // A logarithmic axis cannot place a full range that starts at zero.
        QTest::newRow("x log full range from 0") << false << 1 << 0.0 << 1000.0 << 1.0 << 10.0 << false << 1000000000
                                                 << 0 << -1;
    }

    void bars_show_the_visible_part_of_the_full_range()
    {
        QFETCH(bool, vertical);
        QFETCH(int, axis_type);
        QFETCH(double, full_min);
        QFETCH(double, full_max);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(bool, shown);
        QFETCH(int, page);
        QFETCH(int, value);
        QFETCH(int, maximum);

        // Only the axis under test gets the row's type; the other one stays linear.
        ChartFixture f(vertical ? options_for(0, axis_type) : options_for(axis_type, 0));
        QScrollBar* bar = vertical ? f.vertical_bar : f.horizontal_bar;
        if (vertical) {
            f.view->full_y_min = full_min;
            f.view->full_y_max = full_max;
            // The full range must be in place before the axis moves, since a bar driven by the
            // axis works out its share from it.
            set_range(y_in_use(f.view), min, max);
            f.view->update_vertical_bar();  // also where the range did not change
        } else {
            f.view->full_x_min = full_min;
            f.view->full_x_max = full_max;
            set_range(x_in_use(f.view), min, max);
            f.view->update_horizontal_bar();
        }
        // isHidden tells whether the bar itself was hidden. isVisible would also depend on whether
        // its window is on the screen.
        QCOMPARE(!bar->isHidden(), shown);
        QCOMPARE(bar->pageStep(), page);
        QCOMPARE(bar->value(), value);
        if (maximum >= 0)
            QCOMPARE(bar->maximum(), maximum);
    }

    void bars_follow_only_connected_axes()
    {
        ChartFixture f;
        f.view->full_x_min = 0;
        f.view->full_x_max = 10;
        f.view->disconnect_scroll_bars();
        // The axis now shows a part of the full range, which would bring up a connected bar; the
        // bar staying hidden shows that the disconnection took effect.
        f.view->x_axis.setRange(2, 4);
        QVERIFY(f.horizontal_bar->isHidden());
        f.view->connect_scroll_bars();
        f.view->connect_scroll_bars();  // as the connect command does after every disconnection
        f.view->x_axis.setRange(3, 5);
        QVERIFY(!f.horizontal_bar->isHidden());
        // The visible start 3 of 0..10 lies at 0.3 of the scale.
        QCOMPARE(f.horizontal_bar->value(), 300000000);

        // One action, one scroll and one report, however often the bars were connected.
        QSignalSpy scrolled(f.view, &QChartViewWithScrollBar::chart_scrolled);
        // triggerAction does what a click on the bar's arrow does, so the scroll goes through the
        // bar's own action signal and not through a call to the view. A second connection would
        // show up as a second report and a double shift.
        f.horizontal_bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(scrolled.size(), 1);
        const QList<QVariant> report = scrolled.first();
        QCOMPARE(report.at(0).value<QChartViewWithScrollBar*>(), f.view);
        QCOMPARE(report.at(1).toInt(), f.horizontal_bar->sliderPosition());
        // The horizontal page: 3..5 shows 2 of the 10 units.
        QCOMPARE(report.at(2).toInt(), 200000000);
        QCOMPARE(report.at(4).toInt(), f.vertical_bar->pageStep());
        // One single step turned from bar units into x units: the full width of 10 over the scale
        // of 1e9. Both ends move by it, so the width stays 2.
        const double step = f.horizontal_bar->singleStep() * 10.0 / 1e9;
        COMPARE_RANGE(&f.view->x_axis, 3 + step, 5 + step);

        // On an interrupt chart the vertical bar never shows.
        ChartFixture interrupts(options_for(0, 0, true));
        interrupts.view->full_y_min = 0;
        interrupts.view->full_y_max = 10;
        interrupts.view->y_axis_type = 0;  // even with a value axis in use
        interrupts.view->connect_scroll_bars();
        // 2..4 of 0..10 is a range that shows the vertical bar on other charts, so only the
        // interrupt flag can be what keeps it hidden.
        interrupts.view->y_axis.setRange(2, 4);
        QVERIFY(interrupts.vertical_bar->isHidden());
    }

    // The zoom window is given as fractions of the visible plot, from its upper left to its lower
    // right corner. Each row names the full and the visible ranges before the zoom and the visible
    // ones expected after it, also where the zoom reports false.
    void zoom_to_data()
    {
        QTest::addColumn<int>("x_type");
        QTest::addColumn<int>("y_type");
        QTest::addColumn<QList<double>>("full");     // x min, x max, y min, y max
        QTest::addColumn<QList<double>>("visible");  // the same for the axes
        QTest::addColumn<QList<double>>("window");   // x0, y0, x1, y1
        QTest::addColumn<bool>("result");
        QTest::addColumn<QList<double>>("expected");

        const QList<double> quarter{0.25, 0.25, 0.75, 0.75};
        // 0.25..0.75 of x 0..10 is 2.5..7.5, and of y -10..10 it is -5..5. This window is
        // symmetric, so it would not notice a mix-up of top and bottom; the next row does.
        QTest::newRow("middle half") << 0 << 0 << QList<double>{0, 10, -10, 10} << QList<double>{0, 10, -10, 10}
                                     << quarter << true << QList<double>{2.5, 7.5, -5, 5};
        // Fractions of the height count from the top.
        QTest::newRow("upper left band") << 0 << 0 << QList<double>{0, 10, 0, 10} << QList<double>{0, 10, 0, 10}
                                         << QList<double>{0.1, 0.2, 0.5, 0.4} << true << QList<double>{1, 5, 6, 8};
        // The middle half of -10..10 is -5..5. What lies below the full minimum is cut off, giving
        // 0..5; the range is not shifted to 0..10 as the clamps would do.
        QTest::newRow("kept inside the full range") << 0 << 0 << QList<double>{0, 10, 0, 10}
                                                    << QList<double>{-10, 10, -10, 10} << quarter << true
                                                    << QList<double>{0, 5, 0, 5};
        // The visible width is only 0.0000005, at which zooming is refused: the result is false
        // and y is left alone as well.
        QTest::newRow("width at the limit") << 0 << 0 << QList<double>{0, 10, 0, 10} << QList<double>{5, 5.0000005, 0, 10}
                                            << quarter << false << QList<double>{5, 5.0000005, 0, 10};
        // x is handled first, so it is already zoomed to 2.5..7.5 when the height turns out to be
        // at its limit. A false result therefore does not mean that nothing changed.
        QTest::newRow("height at the limit") << 0 << 0 << QList<double>{0, 10, 0, 10}
                                             << QList<double>{0, 10, 5, 5.0000005} << quarter << false
                                             << QList<double>{2.5, 7.5, 5, 5.0000005};
        // The fractions apply to the exponents: 0.25 and 0.75 of four decades are 1 and 3, giving
        // 10..1000.
        QTest::newRow("logarithmic decades") << 1 << 1 << QList<double>{1, 10000, 1, 10000}
                                             << QList<double>{1, 10000, 1, 10000} << quarter << true
                                             << QList<double>{10, 1000, 10, 1000};
        // Half of the visible four decades is 1..100, and the full minimum of 10 cuts it to
        // 10..100.
        QTest::newRow("logarithmic kept inside") << 1 << 0 << QList<double>{10, 10000, 0, 10}
                                                 << QList<double>{1, 10000, 0, 10} << QList<double>{0, 0, 0.5, 1}
                                                 << true << QList<double>{10, 100, 0, 10};
        // The levels of an interrupt chart stay in view at any zoom; x zooms all the same and the
        // result is true.
        QTest::newRow("category y is left") << 0 << 2 << QList<double>{0, 10, -1, 6} << QList<double>{0, 10, -1, 6}
                                            << quarter << true << QList<double>{2.5, 7.5, -1, 6};
    }

    void zoom_to()
    {
        QFETCH(int, x_type);
        QFETCH(int, y_type);
        QFETCH(QList<double>, full);
        QFETCH(QList<double>, visible);
        QFETCH(QList<double>, window);
        QFETCH(bool, result);
        QFETCH(QList<double>, expected);

        ChartFixture f(options_for(x_type, y_type, y_type == 2));
        f.view->full_x_min = full[0];
        f.view->full_x_max = full[1];
        f.view->full_y_min = full[2];
        f.view->full_y_max = full[3];
        // The visible ranges come after the full ones, so the view is in a consistent state when
        // zoom_to reads both.
        set_range(x_in_use(f.view), visible[0], visible[1]);
        set_range(y_in_use(f.view), visible[2], visible[3]);
        QCOMPARE(f.view->zoom_to(window[0], window[1], window[2], window[3]), result);
        COMPARE_RANGE(x_in_use(f.view), expected[0], expected[1]);
        COMPARE_RANGE(y_in_use(f.view), expected[2], expected[3]);
    }

    // Zooms into the same off-centre window until the view refuses. Each round keeps 0.8 of the
    // width and 0.65 of the height, so the height falls from 20 to about 0.27 in ten rounds, and
    // rounding must not push either range out of the full one on the way.
    void repeated_zoom_stays_inside_and_ends()
    {
        ChartFixture f;
        f.view->full_x_min = 0;
        f.view->full_x_max = 10;
        f.view->full_y_min = -10;
        f.view->full_y_max = 10;
        f.view->x_axis.setRange(0, 10);
        f.view->y_axis.setRange(-10, 10);
        int zooms = 0;
        // The limit of 1000 rounds ends the loop if zoom_to should go on reporting success; the
        // check after the loop then fails instead of the test hanging.
        while (f.view->zoom_to(0.1, 0.3, 0.9, 0.95) && zooms < 1000) {
            ++zooms;
            QVERIFY(f.view->x_range_within_full());
            QVERIFY(f.view->y_range_within_full());
        }
        QVERIFY(zooms > 10 && zooms < 1000);
    }

    // The starting ranges of the fixture are x 0..10 and y -10..10, or 0.1..1000 on a logarithmic
    // y axis; a row that expects one of these says that the rescale left that axis alone.
    void rescale_data()
    {
        QTest::addColumn<int>("y_type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<double>>("x_series");  // y values of series 0, 1, 2 in turn,
        QTest::addColumn<QList<double>>("y_series");  // at x = 1, 2, ...
        QTest::addColumn<QList<double>>("z_series");
        QTest::addColumn<bool>("z_checked");
        QTest::addColumn<QList<double>>("expected");  // x min, x max, y min, y max (visible and full y)

        const QList<double> none;
        // The data of both series span 1..3, and a tenth of that height is added on each side:
        // 0.8..3.2. x gets no margin.
        QTest::newRow("linear 1..3") << 0 << 0 << QList<double>{1, 2} << QList<double>{3, 2.5} << none << true
                                     << QList<double>{1, 2, 0.8, 3.2};
        QTest::newRow("flat at 2") << 0 << 0 << QList<double>{2, 2, 2} << none << none << true
                                   << QList<double>{1, 3, 1, 3};
        // With series 2 counted the range would reach from -60 to 60; its unchecked box keeps its
        // 50 and -50 out of the fit.
        QTest::newRow("unchecked box left out") << 0 << 0 << QList<double>{1, 3} << none << QList<double>{50, -50}
                                                << false << QList<double>{1, 2, 0.8, 3.2};
        // A sensor without an x axis: its empty series 0 does not stop the fit.
        QTest::newRow("series 0 empty") << 0 << 0 << none << QList<double>{1, 1, 3} << none << true
                                        << QList<double>{1, 3, 0.8, 3.2};
        // A tenth of the smallest value and ten times the largest: 0.05..200.
        QTest::newRow("log 0.5..20") << 1 << 0 << QList<double>{0.5, 20} << none << none << true
                                     << QList<double>{1, 2, 0.05, 200};
        QTest::newRow("log flat") << 1 << 0 << QList<double>{4, 4} << none << none << true
                                  << QList<double>{1, 2, 0.4, 40};
        // Zero and below have no place on a logarithmic axis: the smallest positive value
        // starts the range.
        QTest::newRow("log with zero") << 1 << 0 << QList<double>{0, 0.5, 20} << QList<double>{-3, 1} << none << true
                                       << QList<double>{1, 3, 0.05, 200};
        // x is fitted to the points even so; only y has nothing to go by and keeps its range.
        QTest::newRow("log nothing positive") << 1 << 0 << QList<double>{0, -1} << none << none << true
                                              << QList<double>{1, 2, 0.1, 1000};
        // The levels 0 to 5 get a whole unit on each side, not the tenth of the height that a
        // linear axis would add, which would give -0.5..5.5.
        QTest::newRow("category") << 2 << 0 << QList<double>{0, 1} << QList<double>{4, 5} << none << true
                                  << QList<double>{1, 2, -1, 6};
        // Only mode 0 fits y. Modes 1 and 2 fit x to the points and leave the visible and the full
        // y range as they were.
        QTest::newRow("full mode fits x only") << 0 << 1 << QList<double>{1, 3, 2} << none << none << true
                                               << QList<double>{1, 3, -10, 10};
        QTest::newRow("manual mode fits x only") << 0 << 2 << QList<double>{1, 3} << none << none << true
                                                 << QList<double>{1, 2, -10, 10};
        // No series has two points, so there is no x span to fit and both axes stay, although the
        // mode is still stored.
        QTest::newRow("one point each: mode stored only") << 0 << 0 << QList<double>{7} << QList<double>{8} << none
                                                          << true << QList<double>{0, 10, -10, 10};
    }

    void rescale()
    {
        QFETCH(int, y_type);
        QFETCH(int, mode);
        QFETCH(QList<double>, x_series);
        QFETCH(QList<double>, y_series);
        QFETCH(QList<double>, z_series);
        QFETCH(bool, z_checked);
        QFETCH(QList<double>, expected);

        ChartFixture f(options_for(0, y_type, y_type == 2));
        // Moves the category axis away from the range it is expected to end with, so that the row
        // can only pass if rescale sets it.
        if (y_type == 2)
            f.view->y_category_axis.setRange(-10, 10);
        f.boxes[2]->setChecked(z_checked);
        f.set_points(0, points_from(1, x_series));
        f.set_points(1, points_from(1, y_series));
        f.set_points(2, points_from(1, z_series));
        // Taken before the rescale, for the rows in which the full y range must not move.
        const double full_y_before = f.view->full_y_max;
        f.view->rescale(mode);
        QCOMPARE(f.view->range_mode, mode);
        COMPARE_RANGE(&f.view->x_axis, expected[0], expected[1]);
        COMPARE_RANGE(y_in_use(f.view), expected[2], expected[3]);
        // Mode 0 sets the full y range along with the visible one, except in the two rows named.
        // The tags are compared as QByteArray because comparing two char pointers would compare
        // addresses and not text.
        const bool y_set = mode == 0 && QTest::currentDataTag() != QByteArray("log nothing positive")
                        && QTest::currentDataTag() != QByteArray("one point each: mode stored only");
        if (y_set) {
            QVERIFY(same(f.view->full_y_min, expected[2]));
            QVERIFY(same(f.view->full_y_max, expected[3]));
        } else {
            QCOMPARE(f.view->full_y_max, full_y_before);
        }
    }

    void rescale_keeps_the_vertical_bar_still_then_drives_it()
    {
        ChartFixture f;
        f.set_points(0, points_from(0, {1, 3}));
        f.view->full_y_min = 0;
        f.view->full_y_max = 100;
        // 10..20 of 0..100 puts the bar at a tenth of its scale.
        f.view->y_axis.setRange(10, 20);
        QVERIFY(!f.vertical_bar->isHidden());
        const int value = f.vertical_bar->value();
        f.view->rescale(0);  // y becomes the new full range, without moving the bar
        QCOMPARE(f.vertical_bar->value(), value);
        // The full range is now 0.8..3.2, so y 1..2 starts at 0.2 / 2.4, about a twelfth of the
        // scale, and not at the old tenth.
        f.view->y_axis.setRange(1, 2);  // afterwards the axis drives the bar again
        QVERIFY(f.vertical_bar->value() != value);
    }

    // The points lie at x = 0, 1, 2 and so on. The window is measured back from the last one, and
    // a point exactly on its edge stays: a window of 5 on 0..10 keeps 5 to 10, six points.
    void trim_series_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("first_left");
        QTest::addColumn<int>("left");

        QTest::newRow("window 5 on 0..10") << 11 << 5.0 << 5.0 << 6;
        QTest::newRow("window 0 keeps the last point") << 11 << 0.0 << 10.0 << 1;
        QTest::newRow("window wider than the data") << 11 << 100.0 << 0.0 << 11;
        // 10 - 2.5 = 7.5 lies between two points, so the first one left is at 8.
        QTest::newRow("fractional window") << 11 << 2.5 << 8.0 << 3;
        QTest::newRow("empty series") << 0 << 5.0 << 0.0 << 0;
    }

    void trim_series()
    {
        QFETCH(int, count);
        QFETCH(double, window);
        QFETCH(double, first_left);
        QFETCH(int, left);

        ChartFixture f;
        f.set_points(1, points_from(0, QList<double>(count, 1.0)));
        // pointsReplaced is emitted once for each whole list handed to the series, so the spy
        // counts how often the chart is given new points, however many were cut off.
        QSignalSpy replaced(f.view->series[1].get(), &QXYSeries::pointsReplaced);
        f.view->trim_series(1, window);
        QCOMPARE(f.view->point_count(1), left);
        if (left > 0) {
            QCOMPARE(f.view->all_points(1).at(0).x(), first_left);
            QCOMPARE(f.view->all_points(1).at(left - 1).x(), double(count - 1));
        }
        // None is allowed too, as when the window is wider than the data or the series is empty.
        QVERIFY(replaced.size() <= 1);  // one hand-over
    }

    // Each script puts the view's kept extremes in a state where they could go stale: an extreme
    // trimmed away, points changed by other means than appending, or values that do not count. A
    // trim keeps the points no further than the step's window from the last new one.
    void kept_extremes_follow_the_points_data()
    {
        QTest::addColumn<int>("y_type");
        QTest::addColumn<SeriesScript>("script");
        using S = SeriesStep;
        const double nan = std::numeric_limits<double>::quiet_NaN();

        // The 1 at x = 4 is the minimum through the third step, which keeps x from 4 to 9. The
        // last step adds x = 10 with a window of 2, leaving 5, 6, 7, so the minimum must rise to
        // 5.
        QTest::newRow("the minimum trimmed off") << 0 << SeriesScript{
            {S::Append, 0, {5, 4, 3, 2, 1}, 5}, {S::Append, 0, {2, 3, 4}, 5}, {S::Append, 0, {5, 6}, 5},
            {S::Append, 0, {7}, 2}};
        // The first 9 goes in the second step, but the equal ones after it hold the maximum. The
        // third step keeps only 2, 3, 0, and the maximum must fall to 3.
        QTest::newRow("the maximum trimmed off, equal ones after it") << 0 << SeriesScript{
            {S::Append, 0, {9, 1, 9, 9, 2}, 10}, {S::Append, 0, {3}, 4}, {S::Append, 0, {0}, 2},
            {S::Append, 0, {1}, 1}, {S::Append, 0, {1}, 0}};
        // The second step appends x = 3 to 7 with a window of 1, so its own 10, 20 and 30 are
        // trimmed at once and must not count: 1 and 2 are left.
        QTest::newRow("everything trimmed but the new points") << 0 << SeriesScript{
            {S::Append, 0, {-4, 8, 2}, 3}, {S::Append, 0, {10, 20, 30, 1, 2}, 1}, {S::Append, 0, {5}, 0}};
        // Both series are fitted together, one fed by appending and one first filled from outside,
        // so the extremes must be kept for each series and then combined.
        QTest::newRow("two series, one of them kept outside") << 0 << SeriesScript{
            {S::Append, 0, {1, 2, 3}, 4}, {S::Replace, 1, {-5, 0}}, {S::Append, 0, {4, 5}, 4},
            {S::Append, 1, {7, 6}, 1}, {S::Append, 0, {0}, 1}};
        // The second restart brings no new point; it must still drop the old ones and their
        // extremes.
        QTest::newRow("restart") << 0 << SeriesScript{
            {S::Append, 0, {50, -50, 3}, 60}, {S::Restart, 0, {2, 1}, 60}, {S::Append, 0, {4}, 60},
            {S::Restart, 0, {}, 60}, {S::Append, 0, {3, 3}, 60}};
        QTest::newRow("reset, then drawn again") << 0 << SeriesScript{
            {S::Append, 0, {-7, 7}, 60}, {S::Append, 1, {100}, 60}, {S::Reset, 0, {}}, {S::Append, 0, {1, 2}, 60},
            {S::Append, 1, {3, 0.5}, 60}};
        // The -9 and 9 of the first step are gone with the replaced points, so extremes kept from
        // appending must not outlive a replacement. The appends after it then trim points that
        // were not appended.
        QTest::newRow("replaced outside, then appended") << 0 << SeriesScript{
            {S::Append, 0, {-9, 9}, 60}, {S::Replace, 0, {1, 2, 3}}, {S::Append, 0, {2.5}, 2}, {S::Append, 0, {0}, 1}};
        // Scaling changes values already counted: after the factor 9.78 the 3 stands at 29.34
        // beside the newly appended 4.
        QTest::newRow("unit switch, then appended") << 0 << SeriesScript{
            {S::Append, 0, {1, 2, 3}, 60}, {S::Scale, 0, {}, 9.78}, {S::Append, 0, {4}, 1},
            {S::Scale, 0, {}, 1 / 9.78}, {S::Append, 0, {-1}, 60}};
        // The third step leaves nothing but NaN, which is fitted like a flat line at 0; the 3
        // after it must then be picked up as a first value.
        QTest::newRow("NaN passed by") << 0 << SeriesScript{
            {S::Append, 0, {nan, 2, nan, 5}, 60}, {S::Append, 0, {nan}, 1}, {S::Append, 0, {nan, nan}, 1},
            {S::Append, 0, {3}, 60}};
        // After the second step 0, 20 and 4 are left, so the range starts from 4. After the third
        // only 0 and -3 are, and the range must stay as it was. The last step leaves one point and
        // compares only the points.
        QTest::newRow("log: the smallest positive trimmed off") << 1 << SeriesScript{
            {S::Append, 0, {0.5, -1, 0, 20}, 60}, {S::Append, 0, {4}, 2}, {S::Append, 0, {0, -3}, 1},
            {S::Append, 0, {0.01}, 0}};

        // A long walk with windows that trim a little, a lot or nothing.
        SeriesScript walk;
        // A fixed seed gives the same walk on each run, so a failing step number can be found
        // again.
        quint32 seed = 12345;
        // A linear congruential generator that relies on the 32-bit unsigned product wrapping
        // round. Its lowest bits repeat after short periods, so the eight lowest are dropped
        // before the remainders are taken.
        const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int step = 0; step < 300; ++step) {
            QList<double> ys;
            // 0 to 5 points, so empty appends occur as well.
            const int count = int(next() % 6);
            for (int i = 0; i < count; ++i)
                ys.append(double(int(next() % 41)) - 20);
            const double window = double(next() % 40);
            // About one step in 50 restarts. Values in braces are evaluated from left to right, so
            // the calls of next keep their order and the walk does not depend on the compiler.
            walk.append({next() % 50 == 0 ? S::Restart : S::Append, int(next() % 2), ys, window});
        }
        QTest::newRow("random walk") << 0 << walk;
    }

    // The extremes a rescale fits to, kept as points are appended and trimmed off the front,
    // are those of a scan of the series' points after every step; the points themselves are
    // the appended ones less the trimmed.
    void kept_extremes_follow_the_points()
    {
        QFETCH(int, y_type);
        QFETCH(SeriesScript, script);

        ChartFixture f(options_for(0, y_type));
        // The scripts use only series 0 and 1, and the scan below is given only these two, so the
        // third is kept out of the fit.
        f.boxes[2]->setChecked(false);
        // The model: what each series should hold after each step, kept by plain list operations
        // apart from the view.
        QList<QList<QPointF>> expected(3);
        // One count for all series, as if they shared a clock: a step on series 1 also moves on
        // the x at which series 0 continues.
        double x = 0;
        for (qsizetype n = 0; n < script.size(); ++n) {
            const SeriesStep& step = script[n];
            QList<QPointF> points;
            for (const double y : step.ys)
                points.append({x++, y});
            QList<QPointF>& model = expected[step.series];
            switch (step.kind) {
            // The points made above carry on the old x values, so they are thrown away and made
            // again from 0. The emptied model then takes them through the Append case, while the
            // view is told by the last argument of append_points.
            case SeriesStep::Restart:
                x = 0;
                points.clear();
                for (const double y : step.ys)
                    points.append({x++, y});
                model.clear();
                Q_FALLTHROUGH();
            case SeriesStep::Append:
                f.view->append_points(uint8_t(step.series), points, step.window, step.kind == SeriesStep::Restart);
                model.append(points);
                // Nothing is trimmed by an empty append, as there is no new point to measure from.
                // Otherwise the loop stops at the last point at the latest, whose distance of 0 is
                // within any window, so first is not called on an empty list.
                while (!points.isEmpty() && points.last().x() - model.first().x() > step.window)
                    model.removeFirst();
                break;
            case SeriesStep::Reset:
                f.view->reset_chart();
                for (QList<QPointF>& each : expected)
                    each.clear();
                break;
            // set_points bypasses append_points, so the view has to notice by itself that its kept
            // extremes no longer hold.
            case SeriesStep::Replace:
                f.set_points(step.series, points);
                model = points;
                break;
            case SeriesStep::Scale:
                f.view->scale_series(uint8_t(step.series), step.window);
                // Here the window field carries the factor.
                for (QPointF& p : model)
                    p.setY(p.y() * step.window);
                break;
            }
            const QString where = QStringLiteral("after step %1").arg(n);
            for (int i = 0; i < 3; ++i) {
                const QList<QPointF> shown = f.view->all_points(uint8_t(i));
                QVERIFY2(shown.size() == expected[i].size(), qPrintable(where));
                for (qsizetype j = 0; j < shown.size(); ++j) {
                    const QPointF a = shown[j], b = expected[i][j];
                    // The coordinates are compared one by one because the == of QPointF allows for
                    // rounding, and here the values must be the same. NaN differs from itself, so
                    // a pair of them is accepted separately.
                    QVERIFY2(a.x() == b.x() && (a.y() == b.y() || (std::isnan(a.y()) && std::isnan(b.y()))),
                             qPrintable(where));
                }
            }
            // Without two points in some series a rescale stores the mode only, so a scan would
            // give a range that the view rightly does not take.
            if (f.view->all_series_empty() || std::none_of(expected.cbegin(), expected.cend(),
                                                           [](const QList<QPointF>& p) { return p.size() > 1; }))
                continue;
            // Filled with the present full range before the rescale, because scanned_y_range
            // leaves it alone when a logarithmic chart has nothing positive; the view must then
            // still have exactly this range.
            Range wanted{f.view->full_y_min, f.view->full_y_max};
            const bool set = scanned_y_range({expected[0], expected[1]}, y_type, &wanted);
            f.view->rescale(0);
            // Compared without tolerance: the extremes are the same numbers put through the same
            // arithmetic, so any difference means that a wrong extreme was kept.
            QVERIFY2(f.view->full_y_min == wanted.min && f.view->full_y_max == wanted.max,
                     qPrintable(where + QStringLiteral(": %1..%2, a scan gives %3..%4")
                                            .arg(f.view->full_y_min).arg(f.view->full_y_max)
                                            .arg(wanted.min).arg(wanted.max)));
            if (set)
                COMPARE_RANGE(y_in_use(f.view), wanted.min, wanted.max);
        }
    }

    // A clamp shifts the visible range back inside the full one and keeps its width. The last two
    // columns are the answers of the two range queries before the clamp.
    void clamps_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("axis_type");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("new_min");
        QTest::addColumn<double>("new_max");
        QTest::addColumn<bool>("within_before");
        QTest::addColumn<bool>("zoomed_in");

        // Full ranges 0..10 (linear) and 1..10000 (logarithmic).
        QTest::newRow("x below") << false << 0 << -2.0 << 3.0 << 0.0 << 5.0 << false << true;
        // 8..12 reaches 2 beyond the end, so both ends move down by 2, to 6..10.
        QTest::newRow("x above") << false << 0 << 8.0 << 12.0 << 6.0 << 10.0 << false << true;
        QTest::newRow("x inside") << false << 0 << 2.0 << 4.0 << 2.0 << 4.0 << true << true;
        // A range wider than the full one cannot fit: it is shifted to start at 0 and still
        // reaches 13. Being wider, it does not count as zoomed in either.
        QTest::newRow("x wider") << false << 0 << -1.0 << 12.0 << 0.0 << 13.0 << false << false;
        QTest::newRow("y below") << true << 0 << -2.0 << 3.0 << 0.0 << 5.0 << false << true;
        // The shift is by difference on a logarithmic axis too.
        QTest::newRow("x log above") << false << 1 << 5000.0 << 20000.0 << -5000.0 << 10000.0 << false << true;
        // A category axis counts as within its full range and not zoomed in, whatever it shows,
        // and the clamp leaves it alone.
        QTest::newRow("y category untouched") << true << 2 << -2.0 << 3.0 << -2.0 << 3.0 << true << false;
    }

    void clamps()
    {
        QFETCH(bool, vertical);
        QFETCH(int, axis_type);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, new_min);
        QFETCH(double, new_max);
        QFETCH(bool, within_before);
        QFETCH(bool, zoomed_in);

        ChartFixture f(vertical ? options_for(0, axis_type, axis_type == 2) : options_for(axis_type, 0));
        const double full_max = axis_type == 1 ? 10000 : 10;
        const double full_min = axis_type == 1 ? 1 : 0;
        // Both axes get the full range, so the row's direction only decides which one is moved and
        // asked.
        f.view->full_x_min = f.view->full_y_min = full_min;
        f.view->full_x_max = f.view->full_y_max = full_max;
        QAbstractAxis* axis = vertical ? y_in_use(f.view) : x_in_use(f.view);
        set_range(axis, min, max);
        if (qobject_cast<QLogValueAxis*>(axis) && new_min <= 0) {
            // Qt's logarithmic axis refuses a minimum of zero or below; only the shifted
            // maximum shows the difference rule.
            f.view->clamp_x_range();
            QCOMPARE(range_of(axis).max, new_max);
            return;
        }
        // Both queries come before the clamp, which would change their answers.
        QCOMPARE(vertical ? f.view->y_range_within_full() : f.view->x_range_within_full(), within_before);
        QCOMPARE(vertical ? f.view->y_zoomed_in() : f.view->x_zoomed_in(), zoomed_in);
        if (vertical)
            f.view->clamp_y_range();
        else
            f.view->clamp_x_range();
        COMPARE_RANGE(axis, new_min, new_max);
    }

    // Positions and pages are in bar steps, 1000000000 for the full range. This is the way back
    // from what the bar tests above check: from the bars to the axes.
    void scroll_to_data()
    {
        QTest::addColumn<int>("axis_type");
        QTest::addColumn<QList<int>>("bars");  // h_pos, h_page, v_pos, v_page
        QTest::addColumn<bool>("x_only");
        QTest::addColumn<QList<double>>("expected");

        // Position 0.5 of 0..10 is 5, and a page of a quarter adds 2.5. The vertical bar's full
        // page at 0 gives the whole y range.
        QTest::newRow("x half way") << 0 << QList<int>{500000000, 250000000, 0, 1000000000} << false
                                    << QList<double>{5, 7.5, 0, 10};
        QTest::newRow("both") << 0 << QList<int>{0, 100000000, 800000000, 200000000} << false
                              << QList<double>{0, 1, 8, 10};
        QTest::newRow("x only") << 0 << QList<int>{500000000, 250000000, 800000000, 200000000} << true
                                << QList<double>{5, 7.5, 2, 3};
        // Over four decades a quarter is 10 and a half is 100: x starts at one decade and ends at
        // two, y starts at two and ends at four.
        QTest::newRow("logarithmic") << 1 << QList<int>{250000000, 250000000, 500000000, 500000000} << false
                                     << QList<double>{10, 100, 100, 10000};
    }

    void scroll_to()
    {
        QFETCH(int, axis_type);
        QFETCH(QList<int>, bars);
        QFETCH(bool, x_only);
        QFETCH(QList<double>, expected);

        ChartFixture f(options_for(axis_type, axis_type));
        const double full_min = axis_type == 1 ? 1 : 0;
        const double full_max = axis_type == 1 ? 10000 : 10;
        f.view->full_x_min = f.view->full_y_min = full_min;
        f.view->full_x_max = f.view->full_y_max = full_max;
        // A y range that differs from the one the bars ask for, so that a row shows whether y was
        // moved or, with x only, left at 2..3.
        set_range(y_in_use(f.view), axis_type == 1 ? 100 : 2, axis_type == 1 ? 1000 : 3);
        // Without this the bar could cut the 123 of the next line down to a smaller maximum.
        f.horizontal_bar->setMaximum(QChartViewWithScrollBar::bar_scale);
        f.horizontal_bar->setValue(123);  // the user's position stays while the axes move
        f.view->scroll_to(bars[0], bars[1], bars[2], bars[3], x_only);
        COMPARE_RANGE(x_in_use(f.view), expected[0], expected[1]);
        COMPARE_RANGE(y_in_use(f.view), expected[2], expected[3]);
        QCOMPARE(f.horizontal_bar->value(), 123);
        // Afterwards the moved axis drives its bar.
        set_range(x_in_use(f.view), axis_type == 1 ? 20 : 2, axis_type == 1 ? 200 : 4);
        QVERIFY(!f.horizontal_bar->isHidden());
    }

    // Follows one chart through a fit, a unit switch and a reset, each stage starting from the
    // ranges the one before left.
    void reset_fit_and_scale()
    {
        ChartFixture f;
        f.set_points(0, points_from(2, {1, 2, 3}));
        f.set_points(1, points_from(2, {4, 5, 6}));
        f.view->rescale(0);
        QCOMPARE(f.view->full_x_min, 2.0);
        QCOMPARE(f.view->full_x_max, 4.0);

        // Unit switch: every y by the factor, the full and visible y ranges with it.
        f.view->scale_series(1, 9.78);
        QCOMPARE(f.view->all_points(1), (QList<QPointF>{{2, 4 * 9.78}, {3, 5 * 9.78}, {4, 6 * 9.78}}));
        const Range before = range_of(&f.view->y_axis);
        const double full_before = f.view->full_y_max;
        f.view->scale_y_range(9.78);
        COMPARE_RANGE(&f.view->y_axis, before.min * 9.78, before.max * 9.78);
        QCOMPARE(f.view->full_y_max, full_before * 9.78);

        // A zoomed x range, so that the reset has something to undo: it must empty the series and
        // bring both visible ranges back to the full ones.
        f.view->x_axis.setRange(2.5, 3);
        f.view->reset_chart();
        QVERIFY(f.view->all_series_empty());
        COMPARE_RANGE(&f.view->x_axis, f.view->full_x_min, f.view->full_x_max);
        COMPARE_RANGE(&f.view->y_axis, f.view->full_y_min, f.view->full_y_max);

        // On a category chart only the full range scales.
        ChartFixture interrupts(options_for(0, 0, true));
        interrupts.view->full_y_min = -1;
        interrupts.view->full_y_max = 6;
        // The visible levels stay at -1..6 while the full range becomes -9.78..58.68;
        // reset_y_range at the end makes that difference visible.
        interrupts.view->scale_y_range(9.78);
        QCOMPARE(interrupts.view->full_y_max, 6 * 9.78);
        COMPARE_RANGE(&interrupts.view->y_category_axis, -1, 6);
        // Changes only what is shown. The full range stays, which is why the reset below can
        // return to it.
        interrupts.view->set_y_range(-1, 2);
        COMPARE_RANGE(&interrupts.view->y_category_axis, -1, 2);
        interrupts.view->reset_y_range();
        COMPARE_RANGE(&interrupts.view->y_category_axis, -9.78, 6 * 9.78);
    }

    void boxes_rescale_their_charts()
    {
        ChartFixture f;
        for (uint8_t i = 0; i < 3; ++i)
            f.view->show_series(i);
        f.set_points(0, points_from(0, {1, 3}));
        f.set_points(1, points_from(0, {100, 200}));
        f.view->rescale(0);
        // The values span 1..200, so the margin is 19.9 on each side.
        COMPARE_RANGE(&f.view->y_axis, -18.9, 219.9);
        // No call of rescale follows: unchecking the box must itself refit the chart, now to the
        // 1..3 of series 0 alone.
        f.boxes[1]->setChecked(false);
        COMPARE_RANGE(&f.view->y_axis, 0.8, 3.2);
    }
};

// Makes a main that sets up the application object the widgets need and runs the slots. The moc
// file has to be included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestChartRanges)
#include "tst_chart_ranges.moc"
