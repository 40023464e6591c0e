// The chart view's structure: series, names and axes after set-up, the channel boxes that put
// series on and off the chart and open and close its frame, axis switching, and a clean end of
// a populated view.
#include <QtTest>

#include <QLegendMarker>

#include "ChartFixture.h"
#include "cube.h"

using chart_test::ChartFixture;
using chart_test::ChartOptions;
using chart_test::points_from;

namespace {

// Reads the view's own list, so it also names series that are off the chart; chart_contents() asks
// the chart and sees just the ones on it.
QStringList series_names(const QChartViewWithScrollBar* view)
{
    QStringList names;
    for (const auto& line : view->series)
        names << line->name();
    return names;
}

// Each series on the chart with the axes attached to it, as text: "GX:x,y" and so on.
QStringList chart_contents(QChartViewWithScrollBar* view)
{
    // The axes are members of the view, so an axis is recognised by its address. One that is none
    // of these five comes out as "?" and makes the comparison fail instead of passing unnoticed.
    const auto axis_name = [view](const QAbstractAxis* axis) {
        if (axis == &view->x_axis)
            return QStringLiteral("x");
        if (axis == &view->x_log_axis)
            return QStringLiteral("xlog");
        if (axis == &view->y_axis)
            return QStringLiteral("y");
        if (axis == &view->y_log_axis)
            return QStringLiteral("ylog");
        if (axis == &view->y_category_axis)
            return QStringLiteral("ycat");
        return QStringLiteral("?");
    };
    QStringList contents;
    // Neither the series nor the axes attached to each are sorted, so a comparison also checks
    // their order: "AX:y,xlog" and "AX:xlog,y" are different results.
    for (QAbstractSeries* line : view->chart()->series()) {
        QStringList axes;
        for (const QAbstractAxis* axis : line->attachedAxes())
            axes << axis_name(axis);
        contents << line->name() + QLatin1Char(':') + axes.join(QLatin1Char(','));
    }
    QStringList chart_axes;
    for (const QAbstractAxis* axis : view->chart()->axes())
        chart_axes << axis_name(axis);
    // The chart's own axes are sorted, so this entry doesn't depend on the order in which they
    // were added. It is appended even with no series, so an empty chart gives a list of one entry,
    // such as "axes:x,y".
    chart_axes.sort();
    contents << QStringLiteral("axes:") + chart_axes.join(QLatin1Char(','));
    return contents;
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows of a slot from its namesake ending
// in _data. The class holds no state: a test that needs a view builds its own fixture, so the
// tests don't depend on each other's order.
class TestChartView : public QObject
{
    Q_OBJECT

private slots:
    void setup_gives_named_series_off_the_chart_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("interrupts");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("x_type");
        QTest::addColumn<int>("y_type");
        QTest::addColumn<QStringList>("names");
        // The type the view holds after set-up, which can differ from the one given: the
        // interrupts row passes 1 and expects 2. In the rows, 0 is the linear axis, 1 the
        // logarithmic one and 2 the category one.
        QTest::addColumn<int>("final_y_type");
        QTest::addColumn<QString>("chart_axes");
        QTest::addColumn<bool>("opengl_allowed");

        QTest::newRow("3 linear") << 3 << false << "G" << 0 << 0 << QStringList{"GX", "GY", "GZ"} << 0 << "axes:x,y"
                                  << true;
        QTest::newRow("4 magnetometer") << 4 << false << "M" << 0 << 0 << QStringList{"MX", "MY", "MZ", "MN"} << 0
                                        << "axes:x,y" << true;
        // A single series takes the prefix itself as its name; with three or four series a letter
        // for the channel follows the prefix.
        QTest::newRow("1 temperature") << 1 << false << "Temp" << 0 << 0 << QStringList{"Temp"} << 0 << "axes:x,y"
                                       << true;
        QTest::newRow("y logarithmic") << 3 << false << "A" << 0 << 1 << QStringList{"AX", "AY", "AZ"} << 1
                                       << "axes:x,ylog" << true;
        QTest::newRow("x and y logarithmic") << 3 << false << "AA" << 1 << 1 << QStringList{"AAX", "AAY", "AAZ"} << 1
                                             << "axes:xlog,ylog" << true;
        // The category axis replaces whatever y type the owner gave.
        QTest::newRow("interrupts") << 3 << true << "" << 0 << 1 << QStringList{"X", "Y", "Z"} << 2 << "axes:x,ycat"
                                    << true;
        // Type 7 matches no y axis. The view keeps the number as given and the chart gets its x
        // axis alone.
        QTest::newRow("unknown y type") << 3 << false << "A" << 0 << 7 << QStringList{"AX", "AY", "AZ"} << 7
                                        << "axes:x" << true;
        // The one row that expects the series to be drawn without OpenGL.
        QTest::newRow("two series") << 2 << false << "A" << 0 << 0 << QStringList{"", ""} << 0 << "axes:x,y" << false;
    }

    void setup_gives_named_series_off_the_chart()
    {
        // QFETCH finds a column by the variable's name and checks its type, so a renamed or
        // retyped column must be changed here and in the data function together.
        QFETCH(int, count);
        QFETCH(bool, interrupts);
        QFETCH(QString, prefix);
        QFETCH(int, x_type);
        QFETCH(int, y_type);
        QFETCH(QStringList, names);
        QFETCH(int, final_y_type);
        QFETCH(QString, chart_axes);
        QFETCH(bool, opengl_allowed);

        ChartOptions options;
        options.series_count = count;
        options.interrupt_chart = interrupts;
        options.prefix = prefix;
        options.x_axis_type = x_type;
        options.y_axis_type = y_type;
        options.scroll_bars = false;
        ChartFixture f(options);
        QChartViewWithScrollBar* view = f.view;

        QCOMPARE(view->series_count, count);
        QCOMPARE(series_names(view), names);
        QCOMPARE(view->check_boxes, f.boxes);
        QCOMPARE(view->y_axis_type, final_y_type);
        // A list of one entry: the axes are already on the chart, but no series is.
        QCOMPARE(chart_contents(view), QStringList{chart_axes});
        // isHidden() reads the widget's own state, so unlike isVisible() it doesn't depend on the
        // parent window being shown.
        QVERIFY(view->horizontal_bar->isHidden());
        QVERIFY(view->vertical_bar->isHidden());
        QVERIFY(f.frame->isHidden());
        // The linear axes get their ranges in every row, even where a logarithmic or category axis
        // is on the chart in their place. From 0 to 10 with 5 ticks puts the x ticks 2.5 apart.
        QCOMPARE(view->x_axis.min(), 0.0);
        QCOMPARE(view->x_axis.max(), 10.0);
        QCOMPARE(view->x_axis.tickCount(), 5);
        QCOMPARE(view->y_axis.min(), -10.0);
        QCOMPARE(view->y_axis.max(), 10.0);
        // Both logarithmic axes are set up whether in use or not. The range from 0.1 to 1000 spans
        // four decades, labelled from 1e-01 to 1e+03.
        for (const QLogValueAxis* log : {&view->x_log_axis, &view->y_log_axis}) {
            QCOMPARE(log->min(), 0.1);
            QCOMPARE(log->max(), 1000.0);
            QCOMPARE(log->base(), 10.0);
            QCOMPARE(log->labelFormat(), QStringLiteral("%1.0e"));
            QCOMPARE(log->minorTickCount(), 5);
        }
        QCOMPARE(view->chart()->legend()->alignment(), Qt::AlignRight);
        QVERIFY(view->hasMouseTracking());
        QCOMPARE(view->viewport()->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(view->chart()->backgroundRoundness(), 0.0);
        if (interrupts) {
            QCOMPARE(view->y_category_axis.min(), -1.0);
            QCOMPARE(view->y_category_axis.max(), 6.0);
            QCOMPARE(view->y_category_axis.tickCount(), 6);
            QCOMPARE(view->y_category_axis.labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
        }
        // OpenGL drawing is used where the platform can compose it (not on offscreen).
        if (!opengl_allowed) {
            // Only rows that rule OpenGL out are checked; for the others the result depends on the
            // platform, so nothing is asserted.
            for (const auto& line : view->series)
                QVERIFY(!line->useOpenGL());
        }
    }

    // The series follow changes of a box's state, so what is on the chart after connecting depends
    // on how the boxes started: unchecked ones end up checked with their series shown, while
    // checked ones leave the chart empty.
    void connecting_the_boxes_shows_the_unchecked_ones()
    {
        ChartOptions options;
        options.boxes_checked = false;
        ChartFixture unchecked(options);
        QCOMPARE(unchecked.view->chart()->series().size(), 3);
        QVERIFY(!unchecked.frame->isHidden());
        for (QCheckBox* box : unchecked.boxes)
            QVERIFY(box->isChecked());

        ChartFixture checked;  // the form's boxes start checked: nothing changes state
        QVERIFY(checked.view->chart()->series().isEmpty());
        QVERIFY(checked.frame->isHidden());

        // A one-series chart leaves its box alone.
        options.series_count = 1;
        // The options are reused, so boxes_checked is still false and the single box starts
        // unchecked.
        options.prefix = QStringLiteral("Temp");
        ChartFixture single(options);
        QVERIFY(!single.boxes[0]->isChecked());
        QVERIFY(single.view->chart()->series().isEmpty());
        // show_channel() works from the channel's side: it puts the series on the chart and checks
        // the box as well.
        single.view->show_channel(0);
        QCOMPARE(chart_contents(single.view), (QStringList{"Temp:x,y", "axes:x,y"}));
        QVERIFY(single.boxes[0]->isChecked());
    }

    void boxes_put_series_on_and_off_and_keep_the_frame()
    {
        ChartOptions options;
        options.series_count = 4;
        options.prefix = QStringLiteral("M");
        ChartFixture f(options);
        // The boxes start checked with their series off the chart. Checking them again would
        // signal nothing, so the series are put on directly.
        for (uint8_t i = 0; i < 4; ++i)
            f.view->show_series(i);
        QVERIFY(!f.frame->isHidden());
        f.view->show_series(1);  // already there: nothing doubles
        QCOMPARE(f.view->chart()->series().size(), 4);

        f.boxes[1]->setChecked(false);
        QCOMPARE(chart_contents(f.view), (QStringList{"MX:x,y", "MZ:x,y", "MN:x,y", "axes:x,y"}));
        f.boxes[1]->setChecked(true);
        QCOMPARE(f.view->chart()->series().size(), 4);

        // A channel the sensor lacks: its box is hidden, and a hidden box that is still
        // checked keeps no frame open.
        f.view->hide_channel(3);
        // hide_channel() both hides the box and unchecks it, which is why the next step has to
        // check it again to get a box that is hidden and checked.
        QVERIFY(f.boxes[3]->isHidden());
        QVERIFY(!f.boxes[3]->isChecked());
        f.boxes[3]->setChecked(true);  // the box shows its series again ...
        f.boxes[3]->hide();            // ... but stays hidden
        f.boxes[0]->setChecked(false);
        f.boxes[1]->setChecked(false);
        // Box 2 is the last one both visible and checked, and it alone holds the frame open.
        QVERIFY(!f.frame->isHidden());
        f.boxes[2]->setChecked(false);
        // The frame follows the visible checked boxes, not the number of series: it closes
        // although MN is still on the chart.
        QVERIFY(f.frame->isHidden());
        QCOMPARE(f.view->chart()->series().size(), 1);  // MN, shown by its checked box

        f.view->hide_series(3);
        // Box 0 was unchecked above, so this has to check it, and the frame opens again with it.
        f.view->show_channel(0);
        QVERIFY(!f.frame->isHidden());
        QVERIFY(f.boxes[0]->isChecked());
        QVERIFY(!f.boxes[0]->isHidden());

        // "Disable Chart": every box unchecked, the series leave with them.
        f.view->uncheck_all_channels();
        QVERIFY(f.view->chart()->series().isEmpty());
        QVERIFY(f.frame->isHidden());
    }

    void lines_keep_their_order_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("y first") << QList<int>{1, 0, 2, 3};
        QTest::newRow("backwards") << QList<int>{3, 2, 1, 0};
        // Leaves channel 1 out, so the expected result is MX, MZ, MN with no gap or placeholder
        // for MY.
        QTest::newRow("norm, then z and x") << QList<int>{3, 2, 0};
    }

    // Whatever order the lines are shown in, the chart holds them, with their axes, and its
    // legend lists them, in channel order.
    void lines_keep_their_order()
    {
        QFETCH(QList<int>, order);
        ChartOptions options;
        options.series_count = 4;
        options.prefix = QStringLiteral("M");
        ChartFixture f(options);
        for (const int i : order)
            f.view->show_series(uint8_t(i));

        const QStringList names{"MX", "MY", "MZ", "MN"};
        QStringList contents;
        QStringList legend;
        // Walks the channels from 0 to 3 and uses the shown order only to tell which are present,
        // so all three rows expect ascending channels.
        for (int i = 0; i < 4; ++i) {
            if (!order.contains(i))
                continue;
            contents << names[i] + QStringLiteral(":x,y");
            legend << names[i];
        }
        // The legend is read separately from the series, because its markers are objects of their
        // own and could be in another order.
        QStringList shown_legend;
        for (const QLegendMarker* marker : f.view->chart()->legend()->markers())
            shown_legend << marker->label();
        QCOMPARE(chart_contents(f.view), contents + QStringList{"axes:x,y"});
        QCOMPARE(shown_legend, legend);
    }

    void one_box_serves_several_views()
    {
        ChartFixture first;
        // A second view on the first one's boxes, as the window's chart groups share theirs.
        QChartViewWithScrollBar other;
        // Locals end in reverse order: the frame and the bars go before the second view, so its
        // destructor has to manage without them. The first fixture, which holds the shared boxes,
        // outlives them all.
        QScrollBar h, v;
        QWidget frame;
        other.horizontal_bar = &h;
        other.vertical_bar = &v;
        other.frame = &frame;
        other.series_prefix = QStringLiteral("A");
        other.setup_chart(3, false);
        for (uint8_t i = 0; i < 3; ++i)
            other.bind_check_box(i, first.boxes[i]);
        other.connect_series_signals();

        // The box starts checked, so it must be unchecked first; checking it straight away would
        // change nothing and send no signal to either view.
        first.boxes[0]->setChecked(false);
        first.boxes[0]->setChecked(true);
        QCOMPARE(first.view->chart()->series().size(), 1);
        QCOMPARE(other.chart()->series().size(), 1);
        first.boxes[0]->setChecked(false);
        QVERIFY(first.view->chart()->series().isEmpty());
        QVERIFY(other.chart()->series().isEmpty());
    }

    void switching_the_x_axis_reattaches_every_series()
    {
        ChartFixture f;
        f.view->show_series(0);
        f.view->show_series(2);
        f.view->use_log_x_axis();
        QCOMPARE(f.view->x_axis_type, 1);
        // The switch detaches the old x axis and attaches the new one after y, so the order turns
        // from "x,y" to "y,xlog".
        QCOMPARE(chart_contents(f.view), (QStringList{"AX:y,xlog", "AZ:y,xlog", "axes:xlog,y"}));
        // AY gets the logarithmic axis when it is shown, so the switch back must move it too: it
        // ends as "AY:y,x", like the series that were there before.
        f.view->show_series(1);  // a series shown now gets the axis in use
        f.view->use_linear_x_axis();
        QCOMPARE(f.view->x_axis_type, 0);
        QCOMPARE(chart_contents(f.view), (QStringList{"AX:y,x", "AY:y,x", "AZ:y,x", "axes:x,y"}));
        f.view->use_linear_x_axis();  // already linear: nothing doubles
        QCOMPARE(f.view->chart()->axes(Qt::Horizontal).size(), 1);
        QCOMPARE(f.view->chart()->series().first()->attachedAxes().size(), 2);
    }

    void interrupt_axis_labels_and_titles()
    {
        ChartOptions options;
        options.interrupt_chart = true;
        options.prefix.clear();
        ChartFixture f(options);
        // Set twice with the same count: the second call must leave six labels, not twelve.
        f.view->set_interrupt_axis(6);
        f.view->set_interrupt_axis(6);
        // A category axis takes each label only once, so the three low and high pairs differ in
        // letter case.
        QCOMPARE(f.view->y_category_axis.categoriesLabels(),
                 (QStringList{"low", "high", "Low", "High", "LOW", "HIGH"}));
        // The sixth label ends at 5, within the axis range of -1 to 6 given at set-up.
        QCOMPARE(f.view->y_category_axis.endValue(QStringLiteral("HIGH")), 5.0);
        QCOMPARE(f.view->y_category_axis.tickCount(), 6);
        QCOMPARE(f.view->y_axis.tickCount(), 6);

        // The title goes to all three y axes, whichever is on the chart, so it holds for any of
        // them.
        f.view->set_y_axis_title(QStringLiteral("Interrupts"));
        QCOMPARE(f.view->y_axis.titleText(), QStringLiteral("Interrupts"));
        QCOMPARE(f.view->y_log_axis.titleText(), QStringLiteral("Interrupts"));
        QCOMPARE(f.view->y_category_axis.titleText(), QStringLiteral("Interrupts"));
    }

    void all_series_empty_looks_at_every_series()
    {
        ChartFixture f;
        QVERIFY(f.view->all_series_empty());
        // Only the last series gets a point, and none is on the chart: a check that stopped at the
        // first series, or asked the chart, would still report empty.
        f.set_points(2, points_from(0, {1}));
        QVERIFY(!f.view->all_series_empty());
    }

    // Which renderers draw the chart series through OpenGL: every one but Mesa's software
    // rasterisers, whatever the case or the words around the name.
    void software_renderers_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("swrast") << "Mesa swrast" << true;
        QTest::newRow("capitals") << "LLVMPIPE (LLVM 11.0.1, 128 bits)" << true;
        QTest::newRow("an Intel card") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        // LLVM in the text is not enough, since hardware drivers name it too; the rasteriser's own
        // name has to appear.
        QTest::newRow("an AMD card with LLVM") << "AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0)" << false;
        QTest::newRow("an NVIDIA card") << "NVIDIA GeForce RTX 3080/PCIe/SSE2" << false;
        QTest::newRow("a virtual GPU") << "virgl (AMD Radeon RX 6800)" << false;
        // The name must stand as a whole word: here letters touch it on both sides, so it doesn't
        // count.
        QTest::newRow("a name with llvmpipe inside a word") << "notllvmpipes" << false;
        QTest::newRow("unknown") << "" << false;
    }
    void software_renderers()
    {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(cube::is_software_renderer(renderer), software);
    }

    // Run under the sanitizers: the chart must not delete the view's series, axes or callouts,
    // and nothing may be left behind.
    void a_populated_view_ends_cleanly()
    {
        // The number serves both axes, so the view is ended once with linear axes and once with
        // logarithmic ones.
        for (int x_type : {0, 1}) {
            ChartOptions options;
            options.x_axis_type = x_type;
            options.y_axis_type = x_type;
            // Held by pointer so that reset() ends the fixture at a chosen point, after the view
            // has been drawn.
            auto f = std::make_unique<ChartFixture>(options);
            f->host->resize(400, 300);
            for (uint8_t i = 0; i < 3; ++i) {
                f->set_points(i, points_from(1, {1, 2, 3, 4}));
                f->view->show_series(i);
            }
            // A chart owns the series added to it, while a removed one goes back to its caller.
            // Having both kinds at the end checks that each is deleted exactly once.
            f->view->hide_series(1);  // one series off the chart, two on it
            f->view->rescale(0);
            f->view->show_callout(QPointF(2, 2), true, QStringLiteral("AX"));
            // Holding the first callout before showing the second leaves the view with a held one
            // and a current one to clean up.
            f->view->hold_callout();
            f->view->show_callout(QPointF(3, 3), true, QStringLiteral("AX"));
            // grab() renders the widget into a pixmap even when no window is shown, so series,
            // axes and callouts have been through a paint before they are destroyed.
            QVERIFY(!f->view->grab().isNull());
            f.reset();
        }

        // A view the form made and nobody set up.
        delete new QChartViewWithScrollBar;
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestChartView)
#include "tst_chart_view.moc"
