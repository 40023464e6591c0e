// A chart holding far more points than its plot has pixels: its series show the first, lowest,
// highest and last point of each column, less those on the line through the others, and the
// chart draws as it would with all its points; the exported data, the fitted ranges and the
// callouts come from all of them; zooming, scrolling and resizing rebuild what the series show.
#include <QtTest>

#include <QGraphicsScene>

#include <algorithm>
#include <cmath>
#include <random>

#include "ChartFixture.h"

using chart_test::ChartFixture;

namespace {

constexpr qsizetype samples = 200000;

// Noise around an offset, with spikes one sample wide; line 0's spikes reach far above the
// other lines. Smooth: slow waves instead, line 2's held for 50 samples at a time as a coarse
// sensor's are, and one spike on line 0.
QList<QPointF> line_points(int line, bool smooth = false)
{
    std::mt19937 random(unsigned(11 + line));
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_int_distribution<int> spike(0, 499);
    QList<QPointF> points;
    points.reserve(samples);
    for (qsizetype i = 0; i < samples; ++i) {
        double y = 0;
        if (smooth) {
            const qsizetype at = line == 2 ? i / 50 * 50 : i;
            y = 4.0 * line + 6 * std::sin(double(at) * (1 + line) * 2e-5 + line);
            if (line == 0 && i == samples / 3)
                y += 30;
        } else {
            y = 4.0 * line + noise(random);
            if (spike(random) == 0)
                y += line == 0 ? 30 : (spike(random) % 2 ? 9 : -9);
        }
        points.append(QPointF(double(i) * 0.001, y));
    }
    return points;
}

// A chart set up as the window sets up its acceleration charts, pens and all, shown at a size.
struct ShownChart
{
    explicit ShownChart(int width, bool smooth = false)
    {
        const QRgb colours[] = {qRgb(14, 158, 226), qRgb(152, 204, 72), qRgb(248, 167, 0)};
        QPen pen;
        pen.setWidth(2);
        for (int i = 0; i < 3; ++i) {
            pen.setColor(QColor::fromRgb(colours[i]));
            f.view->series[std::size_t(i)]->setPen(pen);
        }
        f.host->resize(width + 40, 520);
        f.view->setGeometry(10, 10, width, 480);
        for (uint8_t i = 0; i < 3; ++i) {
            f.view->show_series(i);
            f.view->set_points(i, line_points(i, smooth));
        }
        f.view->rescale(0);
        f.host->show();
        settle();
    }

    // The layouts run, and the series follow the plot area they give.
    void settle()
    {
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // The plot area in the grabbed picture of the view.
    QRect plot() const
    {
        return f.view->chart()->plotArea().toAlignedRect().translated(f.view->viewport()->pos());
    }

    QImage picture() const { return f.view->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Hands the series these points directly, as the charts were given them before they were
    // decimated.
    void show_directly(const std::function<QList<QPointF>(int)>& points)
    {
        for (int i = 0; i < 3; ++i)
            f.view->series[std::size_t(i)]->replace(points(i));
    }

    ChartFixture f;
};

// The share of the plot's pixels of which a colour channel differs by more than 64.
double differing(const QImage& a, const QImage& b, const QRect& plot)
{
    qsizetype differ = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
        for (int x = plot.left(); x <= plot.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
                std::abs(qBlue(p) - qBlue(q)) > 64)
                ++differ;
        }
    }
    return double(differ) / (double(plot.width()) * plot.height());
}

QList<QPointF> every_nth(const QList<QPointF>& points, qsizetype n)
{
    QList<QPointF> picked;
    for (qsizetype i = 0; i < points.size(); i += n)
        picked.append(points[i]);
    return picked;
}

} // namespace

class TestChartDecimation : public QObject
{
    Q_OBJECT

private slots:
    void draws_as_all_its_points_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<bool>("smooth");
        QTest::newRow("900 px") << 900 << false << false;
        QTest::newRow("1700 px") << 1700 << false << false;
        QTest::newRow("1300 px, zoomed in") << 1300 << true << false;
        QTest::newRow("smooth, 1700 px") << 1700 << false << true;
        QTest::newRow("smooth, 1300 px, zoomed in") << 1300 << true << true;
    }

    // The same chart drawn from its series and from all its points differs on at most 1 % of
    // the plot's pixels; every n-th point of a noisy line, as many as the series hold, differs
    // on more. A smooth line's series hold a few points for each of its bends.
    void draws_as_all_its_points()
    {
        QFETCH(int, width);
        QFETCH(bool, zoomed);
        QFETCH(bool, smooth);
        ShownChart chart(width, smooth);
        QChartViewWithScrollBar* view = chart.f.view;
        if (zoomed) {
            QVERIFY(view->zoom_to(0.3, 0.0, 0.5, 1.0));
            chart.settle();
        }
        const QRect plot = chart.plot();
        QVERIFY(plot.width() > width / 2);
        qsizetype shown = 0;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(view->point_count(uint8_t(i)), samples);
            const qsizetype count = view->series[std::size_t(i)]->count();
            QVERIFY2(count <= (smooth ? plot.width() / 4 : 4 * 2 * (plot.width() + 2) + 2),
                     qPrintable(QString::number(count)));
            shown = std::max(shown, count);
        }
        const QImage decimated = chart.picture();

        chart.show_directly([view](int i) { return view->all_points(uint8_t(i)); });
        const QImage full = chart.picture();
        const double share = differing(decimated, full, plot);
        qInfo("%.3f %% of the plot differs from all the points", 100 * share);
        QVERIFY2(share <= 0.01, qPrintable(QStringLiteral("%1 % of the plot differs").arg(100 * share)));
        if (smooth)
            return;

        // Sampling as many points as the series hold, evenly, loses the spikes and the noise's
        // reach: the test tells the two apart.
        const qsizetype visible = zoomed ? samples / 5 : samples;
        const qsizetype stride = std::max<qsizetype>(2, visible / shown);
        chart.show_directly([view, stride](int i) { return every_nth(view->all_points(uint8_t(i)), stride); });
        const double sampled = differing(chart.picture(), full, plot);
        qInfo("%.3f %% differs with every %lld-th point", 100 * sampled, static_cast<long long>(stride));
        QVERIFY2(sampled > 0.01, qPrintable(QStringLiteral("sampled: %1 % of the plot differs").arg(100 * sampled)));
    }

    // A y range set from outside (a unit or a fixed range) changes what lies within a quarter
    // pixel of the line: the series follow it at once, as a rebuild would give them.
    void a_new_y_scale_rebuilds_the_series()
    {
        ShownChart chart(1300, true);
        QChartViewWithScrollBar* view = chart.f.view;
        const qsizetype wide = view->series[1]->count();
        view->set_y_range(2, 6);
        const QList<QPointF> narrow = view->series[1]->points();
        QVERIFY2(narrow.size() > wide, qPrintable(QStringLiteral("%1 then %2").arg(wide).arg(narrow.size())));
        view->hold_series();
        view->release_series();
        QCOMPARE(view->series[1]->points(), narrow);
    }

    // The export, the fits and the callouts read all the points, whatever the series show.
    void data_ranges_and_callouts_come_from_all_points()
    {
        ShownChart chart(800);
        QChartViewWithScrollBar* view = chart.f.view;
        QList<QPointF> lines[3];
        double min = 1e300;
        double max = -1e300;
        for (int i = 0; i < 3; ++i) {
            lines[i] = line_points(i);
            for (const QPointF& p : lines[i]) {
                min = std::min(min, p.y());
                max = std::max(max, p.y());
            }
        }
        QVERIFY(view->zoom_to(0.6, 0.3, 0.61, 0.5));
        chart.settle();
        view->rescale(0);
        QCOMPARE(view->x_axis.min(), 0.0);
        QCOMPARE(view->x_axis.max(), lines[0].last().x());
        const double margin = 0.1 * (max - min);
        QCOMPARE(view->full_y_min, min - margin);
        QCOMPARE(view->full_y_max, max + margin);
        QCOMPARE(view->y_axis.min(), min - margin);
        QCOMPARE(view->y_axis.max(), max + margin);

        const QStringList rows = view->chart_data_csv().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), samples + 1);
        QCOMPARE(rows[0], QStringLiteral("time,AX(m/s2),AY(m/s2),AZ(m/s2),"));
        for (const qsizetype k : {qsizetype(0), qsizetype(777), samples / 2, samples - 1}) {
            QString row = QString::number(lines[0][k].x(), 'f', 10) + QLatin1Char(',');
            for (const QList<QPointF>& line : lines)
                row += QString::number(line[k].y(), 'g', 6) + QLatin1Char(',');
            QCOMPARE(rows[k + 1], row);
        }

        // A spike of line 0 that no other line reaches: hovering its tip shows its callout, the
        // same as with all the points on the series.
        chart.settle();
        const auto tallest = std::max_element(lines[0].cbegin() + samples / 3, lines[0].cend() - samples / 3,
                                              [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        QVERIFY(tallest->y() > 25);
        const QPointF tip = view->chart()->mapToPosition(QPointF(tallest->x(), tallest->y() - 1));
        const QPoint pointer = view->mapFromScene(view->chart()->mapToScene(tip));
        const auto hover_text = [&]() -> QString {
            QTest::mouseMove(view->viewport(), QPoint(pointer.x(), 5));
            QTest::mouseMove(view->viewport(), pointer);
            QCoreApplication::processEvents();
            if (!view->hover_callout || !view->hover_callout->item->isVisible())
                return QString();
            return view->hover_callout->item->text;
        };
        const QString decimated = hover_text();
        const qsizetype value_at = decimated.indexOf(QStringLiteral("AX: "));
        QVERIFY2(value_at > 0, qPrintable(decimated));
        QVERIFY(decimated.mid(value_at + 4).section(QLatin1Char(' '), 0, 0).toDouble() > 20);
        view->clear_callouts();
        chart.show_directly([view](int i) { return view->all_points(uint8_t(i)); });
        QCOMPARE(hover_text(), decimated);
    }

    // Zooming in until the range holds fewer points than columns shows every one of them;
    // scrolling and resizing give the series the new range's and the new width's columns.
    void zoom_scroll_and_resize_rebuild_the_series()
    {
        ShownChart chart(1000);
        QChartViewWithScrollBar* view = chart.f.view;
        const QList<QPointF> all = view->all_points(1);
        // The series hold a stretch of the line's points: every one from `from` to `to`, and the
        // nearest on either side, which the line into and out of the range needs.
        const auto shows_every_point = [&all, view](double from, double to) {
            const QList<QPointF> shown = view->series[1]->points();
            QVERIFY(!shown.isEmpty());
            const qsizetype first = all.indexOf(shown.first());
            QVERIFY(first >= 0);
            QCOMPARE(shown, all.mid(first, shown.size()));
            QVERIFY(shown.first().x() < from);
            QVERIFY(shown.last().x() > to);
            const qsizetype inside = std::count_if(all.cbegin(), all.cend(), [from, to](const QPointF& p) {
                return p.x() >= from && p.x() <= to;
            });
            QVERIFY2(shown.size() <= inside + 4, qPrintable(QStringLiteral("%1 for %2").arg(shown.size()).arg(inside)));
        };
        const qsizetype wide = view->series[1]->count();
        QVERIFY(wide < samples / 10);

        for (int i = 0; i < 9; ++i)
            QVERIFY(view->zoom_to(0.25, 0.25, 0.75, 0.75));
        chart.settle();
        const double from = view->x_axis.min();
        const double to = view->x_axis.max();
        QVERIFY((to - from) / 0.001 < 2 * chart.plot().width());
        shows_every_point(from, to);
        if (QTest::currentTestFailed())
            return;

        view->chart()->scroll(-300, 0);
        chart.settle();
        QVERIFY(view->x_axis.min() < from);
        shows_every_point(view->x_axis.min(), view->x_axis.max());
        if (QTest::currentTestFailed())
            return;

        view->reset_x_range();
        view->reset_y_range();
        chart.settle();
        QCOMPARE(view->series[1]->count(), wide);
        view->setGeometry(10, 10, 400, 480);
        chart.settle();
        const qsizetype narrow = view->series[1]->count();
        QVERIFY2(narrow < wide * 2 / 3, qPrintable(QStringLiteral("%1 then %2").arg(wide).arg(narrow)));
        QVERIFY(narrow <= 4 * 2 * (chart.plot().width() + 2) + 2);
    }
};

QTEST_MAIN(TestChartDecimation)
#include "tst_chart_decimation.moc"
