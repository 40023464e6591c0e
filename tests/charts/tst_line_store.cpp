// A chart line's store: its points as they come and go, their y extremes, and the decimation its
// series shows, which keeps of every column of the plot the first, lowest, highest and last
// point, in point order, and every point of a range that holds fewer points than columns.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>

#include "LineStore.h"

Q_DECLARE_METATYPE(LineStore::Columns)

namespace {

// Noise with one-sample spikes, x from x0 in steps of `dx` (negative steps put points out of
// order now and then when `disorder`).
QList<QPointF> signal(qsizetype n, double x0, double dx, unsigned seed, bool disorder = false)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_int_distribution<int> spike(0, 199);
    QList<QPointF> points;
    double x = x0;
    for (qsizetype i = 0; i < n; ++i) {
        double y = noise(random);
        if (spike(random) == 0)
            y += spike(random) % 2 ? 40 : -40;
        points.append(QPointF(x, y));
        x += (disorder && spike(random) < 2) ? -7 * dx : dx;
    }
    return points;
}

bool placeable(const QPointF& p, const LineStore::Columns& c)
{
    return (!c.log_x || p.x() > 0) && (!c.log_y || p.y() > 0);
}

double column_of(double x, const LineStore::Columns& c)
{
    const double value = c.log_x ? std::log10(x) : x;
    const double origin = c.log_x ? std::log10(c.x_min) : c.x_min;
    const double span = (c.log_x ? std::log10(c.x_max) : c.x_max) - origin;
    return std::floor((c.left + (value - origin) * (c.width / span)) * c.per_pixel);
}

// Checks what a series given `shown` draws against all of `points` in the columns `c`, run by
// run of neighbouring points in one column: every run inside the plot keeps its first, lowest,
// highest and last point (all its points when the plot holds fewer points than columns); the
// line's way out of the plot and back in stays; nothing else is added, and the order holds.
void check_decimation(const QList<QPointF>& points, const QList<QPointF>& shown, const LineStore::Columns& c)
{
    const double lowest = std::floor(c.left * c.per_pixel);
    const double highest = std::ceil((c.left + c.width) * c.per_pixel) - 1;
    QList<qsizetype> kept;  // indexes of the placeable points the series got, in order
    QList<qsizetype> usable;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (placeable(points[i], c))
            usable.append(i);
    }
    qsizetype visible = 0;
    for (const qsizetype i : usable) {
        const double column = column_of(points[i].x(), c);
        visible += column >= lowest && column <= highest;
    }
    // The series is an ordered subsequence of the points.
    qsizetype at = 0;
    for (const QPointF& p : shown) {
        while (at < usable.size() && points[usable[at]] != p)
            ++at;
        QVERIFY2(at < usable.size(), "a point the line does not hold, or out of order");
        kept.append(usable[at]);
        ++at;
    }
    // Equal points (a step line's) stand for each other.
    std::set<std::pair<double, double>> kept_values;
    for (const QPointF& p : shown)
        kept_values.insert({p.x(), p.y()});
    const auto has = [&](qsizetype i) { return kept_values.count({points[i].x(), points[i].y()}) > 0; };

    qsizetype r = 0;
    while (r < usable.size()) {
        const double column = column_of(points[usable[r]].x(), c);
        const bool inside = column >= lowest && column <= highest;
        qsizetype e = r + 1;
        while (e < usable.size()) {
            const double next = column_of(points[usable[e]].x(), c);
            const bool next_inside = next >= lowest && next <= highest;
            if (inside ? next != column : (next_inside || (next < lowest) != (column < lowest)))
                break;
            ++e;
        }
        if (inside) {
            qsizetype low = usable[r];
            qsizetype high = usable[r];
            for (qsizetype k = r; k < e; ++k) {
                if (points[usable[k]].y() < points[low].y())
                    low = usable[k];
                if (points[usable[k]].y() > points[high].y())
                    high = usable[k];
            }
            QVERIFY(has(usable[r]));
            QVERIFY(has(usable[e - 1]));
            QVERIFY2(has(low) && has(high), qPrintable(QStringLiteral("column %1 lost its extremes").arg(column)));
            const qsizetype in_run = std::count_if(kept.cbegin(), kept.cend(), [&](qsizetype i) {
                return i >= usable[r] && i <= usable[e - 1];
            });
            if (double(visible) < highest - lowest + 1)
                QCOMPARE(in_run, e - r);
            else
                QVERIFY(in_run <= 4);
        } else {
            // Beside the plot: the way out (first) after something, the way back (last) before something.
            if (r > 0)
                QVERIFY(has(usable[r]));
            if (e < usable.size())
                QVERIFY(has(usable[e - 1]));
            const qsizetype in_run = std::count_if(kept.cbegin(), kept.cend(), [&](qsizetype i) {
                return i >= usable[r] && i <= usable[e - 1];
            });
            QVERIFY(in_run <= 2);
        }
        r = e;
    }
}

LineStore::Columns columns(double x_min, double x_max, double left, double width, bool log_x = false,
                           bool log_y = false)
{
    LineStore::Columns c;
    c.x_min = x_min;
    c.x_max = x_max;
    c.left = left;
    c.width = width;
    c.log_x = log_x;
    c.log_y = log_y;
    return c;
}

} // namespace

class TestLineStore : public QObject
{
    Q_OBJECT

private slots:
    void decimation_keeps_every_columns_extremes_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<LineStore::Columns>("plot");
        const QList<QPointF> ordered = signal(100000, 0, 0.001, 1);
        QTest::newRow("whole range, fractional plot edges") << ordered << columns(0, 99.999, 57.37, 803.6);
        QTest::newRow("range inside the points") << ordered << columns(31.2, 47.9, 40.5, 611.25);
        QTest::newRow("fewer points than columns") << ordered << columns(50, 50.5, 12, 700);
        QTest::newRow("range beyond the points") << ordered << columns(120, 130, 12, 700);
        QTest::newRow("two columns per device pixel, scaled screen") << ordered << [] {
            LineStore::Columns c = columns(10, 90, 33.3, 500.5);
            c.per_pixel = 3;
            return c;
        }();
        QTest::newRow("points out of order") << signal(60000, 0, 0.001, 2, true) << columns(5, 40, 50.75, 900);
        QList<QPointF> steps;  // an interrupt line: two points at each x
        for (int i = 0; i < 40000; ++i) {
            steps.append(QPointF(i * 0.01, (i / 7) % 2));
            steps.append(QPointF(i * 0.01, ((i + 1) / 7) % 2));
        }
        QTest::newRow("equal x") << steps << columns(0, 399.99, 60.5, 640);
        QList<QPointF> spectrum = signal(131071, 0.0076, 0.0076, 3);
        for (QPointF& p : spectrum)
            p.setY(std::abs(p.y()) * 1e-3);
        spectrum[4000].setY(0);  // nothing a logarithmic axis can show
        spectrum[9000].setY(-1);
        QTest::newRow("logarithmic axes") << spectrum << columns(0.01, 1000, 80.25, 1200, true, true);
        spectrum.prepend(QPointF(0, 1));
        QTest::newRow("logarithmic x, a point at zero") << spectrum << columns(0.0076, 996, 80.25, 1200, true, false);
    }

    void decimation_keeps_every_columns_extremes()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(LineStore::Columns, plot);
        LineStore store;
        store.assign(points);
        const QList<QPointF> shown = store.decimated(plot);
        check_decimation(points, shown, plot);
        if (std::is_sorted(points.cbegin(), points.cend(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }))
            QVERIFY(shown.size() <= 4 * plot.per_pixel * (plot.width + 2) + 2);
    }

    void straight_stretches_take_few_points_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<double>("share");  // of the columns' points the series may keep at most
        QList<QPointF> ramp;
        QList<QPointF> wave;
        QList<QPointF> steps;  // a slow wave held for 64 samples at a time
        for (int i = 0; i < 100000; ++i) {
            ramp.append(QPointF(i * 0.001, 3 + i * 2e-5));
            wave.append(QPointF(i * 0.001, std::sin(i * 2e-4)));
            steps.append(QPointF(i * 0.001, std::sin((i / 64) * 64 * 2e-4)));
        }
        QTest::newRow("ramp") << ramp << 0.01;
        QTest::newRow("slow wave") << wave << 0.2;
        QTest::newRow("held steps") << steps << 0.5;
        QTest::newRow("noise with spikes") << signal(100000, 0, 0.001, 5) << 1.0;
    }

    // With the y scale known, the series leaves out the columns' points that lie within the
    // stray of the line through the rest: what it keeps is theirs, ends included, and none of
    // theirs lies farther from its line.
    void straight_stretches_take_few_points()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(double, share);
        LineStore store;
        store.assign(points);
        LineStore::Columns plot = columns(0, 99.999, 40.5, 800.25);
        const QList<QPointF> every_column = store.decimated(plot);
        plot.pixels_per_y = 400 / 12.0;  // y from -6 to 6 over 400 pixels
        const QList<QPointF> shown = store.decimated(plot);
        QVERIFY2(double(shown.size()) <= share * double(every_column.size()),
                 qPrintable(QStringLiteral("%1 of %2").arg(shown.size()).arg(every_column.size())));
        QCOMPARE(shown.first(), every_column.first());
        QCOMPARE(shown.last(), every_column.last());
        const auto place = [&plot](const QPointF& p) {
            return QPointF((plot.left + (p.x() - plot.x_min) * plot.width / (plot.x_max - plot.x_min)) * plot.per_pixel,
                           p.y() * plot.pixels_per_y * plot.per_pixel);
        };
        qsizetype at = 0;  // the segment shown[at - 1]..shown[at] holds the point in turn
        for (const QPointF& p : every_column) {
            if (at < shown.size() && p == shown[at]) {
                ++at;
                continue;
            }
            QVERIFY2(at > 0 && at < shown.size(), "a point the line does not hold, or out of order");
            const QLineF segment(place(shown[at - 1]), place(shown[at]));
            const QPointF q = place(p);
            const QPointF d = segment.p2() - segment.p1();
            const double length = d.x() * d.x() + d.y() * d.y();
            const double t = length > 0 ? std::clamp(QPointF::dotProduct(q - segment.p1(), d) / length, 0.0, 1.0) : 0.0;
            const double off = QLineF(q, segment.p1() + t * d).length();
            QVERIFY2(off <= LineStore::stray + 1e-9, qPrintable(QStringLiteral("%1 columns off the line").arg(off)));
        }
        QCOMPARE(at, shown.size());
    }

    // A live line: points come in blocks and the oldest leave; the store's extremes and its
    // decimation follow, whatever the blocks' sizes against the store's own blocks.
    void live_line_follows_its_points()
    {
        LineStore store;
        QList<QPointF> all;
        std::mt19937 random(7);
        std::uniform_int_distribution<int> block(0, 300);
        const QList<QPointF> stream = signal(200000, 0, 0.001, 4);
        qsizetype sent = 0;
        for (int tick = 0; tick < 400 && sent < stream.size(); ++tick) {
            const QList<QPointF> fresh = stream.mid(sent, block(random));
            sent += fresh.size();
            store.append(fresh);
            all.append(fresh);
            const double window = tick < 200 ? 20.0 : 3.0;  // the scope shrinks half way
            store.trim(window);
            while (all.size() > 1 && all.last().x() - all.first().x() > window)
                all.removeFirst();
            QCOMPARE(store.points(), all);

            double min = 0;
            double max = 0;
            QCOMPARE(store.y_extremes(min, max), !all.isEmpty());
            if (all.isEmpty())
                continue;
            const auto [low, high] = std::minmax_element(all.cbegin(), all.cend(),
                                                         [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
            QCOMPARE(min, low->y());
            QCOMPARE(max, high->y());
            if (tick % 20 == 0) {
                const LineStore::Columns plot = columns(all.first().x(), all.last().x(), 40.5, 300.25);
                check_decimation(all, store.decimated(plot), plot);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        store.scale_y(-2);
        double min = 0;
        double max = 0;
        QVERIFY(store.y_extremes(min, max));
        const auto [low, high] = std::minmax_element(all.cbegin(), all.cend(),
                                                     [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        QCOMPARE(min, -2 * high->y());
        QCOMPARE(max, -2 * low->y());
        store.drop_front(store.size());
        QVERIFY(store.isEmpty());
        QVERIFY(!store.y_extremes(min, max));
    }

    // NaN values are in no column and no extreme; a plot without width or x range shows what
    // it can: nothing, or the whole line as one column.
    void degenerate_points_and_plots()
    {
        LineStore store;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        store.assign({{0, 1}, {1, nan}, {2, 3}, {3, -2}, {4, 5}, {5, 0}, {6, 1}});
        double min = 0;
        double max = 0;
        QVERIFY(store.y_extremes(min, max));
        QCOMPARE(min, -2.0);
        QCOMPARE(max, 5.0);
        QVERIFY(store.decimated(columns(0, 6, 10, 0)).isEmpty());
        QCOMPARE(store.decimated(columns(3, 3, 10, 100)),
                 (QList<QPointF>{{0, 1}, {3, -2}, {4, 5}, {6, 1}}));
        store.assign({{0, 1}, {nan, 2}, {2, 3}});
        QCOMPARE(store.decimated(columns(0, 2, 0, 100)), (QList<QPointF>{{0, 1}, {2, 3}}));
    }
};

QTEST_APPLESS_MAIN(TestLineStore)
#include "tst_line_store.moc"
