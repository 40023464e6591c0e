// Callouts of the chart view (text, pointer, hover, hold, update, clear and drag) and the chart's
// data as CSV text.
#include <QtTest>

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

#include "ChartFixture.h"

using chart_test::ChartFixture;
using chart_test::ChartOptions;
using chart_test::points_from;

namespace {

// Where an undragged bubble belongs, in the chart's coordinates: 10 right of its anchor's pixel
// and 50 above it, as y grows downwards. An anchor drawn at (100, 200) puts the bubble at (110,
// 150).
QPointF placed_at(const Callout* item)
{
    return item->chart->mapToPosition(item->anchor) + QPointF(10, -50);
}

} // namespace

// Each test builds its own ChartFixture, so no callout or series data carries over from one to the
// next. A slot ending in _data fills the table for the test of the same name, which runs once per
// row.
class TestCallouts : public QObject
{
    Q_OBJECT

private slots:
    // The time has five fixed decimals, the value six significant digits: 1234567 becomes
    // 1.23457e+06. With interrupts set, the value is a level, shown as High or Low without a unit.
    void hover_text_data()
    {
        QTest::addColumn<bool>("interrupts");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("text");

        QTest::newRow("value") << false << QPointF(2, 1.5) << "AX" << "Time (s) 2.00000 \nAX: 1.5 m/s2";
        QTest::newRow("shortest digits") << false << QPointF(0.123456789, 1234567.0) << "AY"
                                         << "Time (s) 0.12346 \nAY: 1.23457e+06 m/s2";
        QTest::newRow("level 3 is high") << true << QPointF(1, 3) << "Y" << "Time (s) 1.00000 \nY: High";
        QTest::newRow("level 2 is low") << true << QPointF(1, 2) << "Y" << "Time (s) 1.00000 \nY: Low";
        // The level is rounded first and an odd result means High: 0.5 becomes 1. Rounding half to
        // even would give 0, hence Low.
        QTest::newRow("half rounds up to odd") << true << QPointF(1, 0.5) << "Z" << "Time (s) 1.00000 \nZ: High";
    }

    void hover_text()
    {
        QFETCH(bool, interrupts);
        QFETCH(QPointF, point);
        QFETCH(QString, series);
        QFETCH(QString, text);

        ChartOptions options;
        options.interrupt_chart = interrupts;
        ChartFixture f(options);
        f.view->show_callout(point, true, series);
        // A failed QVERIFY returns from the test, so the lines below never dereference a null
        // entry.
        QVERIFY(f.view->hover_callout);
        QCOMPARE(f.view->hover_callout->item->text, text);
        QCOMPARE(f.view->hover_callout->x, point.x());
        QCOMPARE(f.view->hover_callout->item->anchor, point);
        QCOMPARE(f.view->hover_callout->item->font.pointSize(), 10);
        // Text at (5, 5), the bubble 5 wider on every side.
        const Callout* item = f.view->hover_callout->item;
        QCOMPARE(item->text_rect.topLeft(), QPointF(5, 5));
        QCOMPARE(item->bubble_rect, item->text_rect.adjusted(-5, -5, 5, 5));
    }

    void hovering_a_series_shows_hides_and_reuses_its_bubble()
    {
        ChartFixture f;
        f.set_points(1, points_from(0, {1, 2, 3}));
        f.view->show_series(1);
        // Emitting the series' own signal also tests its connection to the view, and that the view
        // finds the name AY by itself; hover_text passes the name in.
        emit f.view->series[1]->hovered(QPointF(1, 2), true);
        CalloutEntry* entry = f.view->hover_callout;
        QVERIFY(entry);
        QVERIFY(entry->item->isVisible());
        QVERIFY(entry->item->text.contains(QStringLiteral("AY: 2 m/s2")));
        QCOMPARE(entry->item->pos(), placed_at(entry->item));

        emit f.view->series[1]->hovered(QPointF(1, 2), false);
        // Leaving the point only hides the bubble. The entry survives, and the next hover must
        // fill and show that same one instead of adding another.
        QCOMPARE(f.view->hover_callout, entry);
        QVERIFY(!entry->item->isVisible());

        emit f.view->series[1]->hovered(QPointF(2, 3), true);
        QCOMPARE(f.view->hover_callout, entry);
        QVERIFY(entry->item->isVisible());
        QVERIFY(entry->item->text.contains(QStringLiteral("AY: 3 m/s2")));
    }

    // The pointer's base is 10 wide and lies on the edge that the anchor is farthest beyond. Along
    // that edge it takes the half nearer the anchor: on the 100 wide bubble 10 to 20 or 80 to 90,
    // on the 40 high side 10 to 20 or 20 to 30.
    void pointer_base_sits_on_the_nearest_edge_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QPointF>("first");
        QTest::addColumn<QPointF>("second");

        // Bubble at (0, 0), 100 x 40.
        QTest::newRow("below, left of centre") << QPointF(30, 100) << QPointF(10, 40) << QPointF(20, 40);
        QTest::newRow("below, right of centre") << QPointF(70, 100) << QPointF(80, 40) << QPointF(90, 40);
        // 50 beyond the right edge but 60 beyond the bottom one, so the bottom edge wins.
        QTest::newRow("beyond the lower right corner") << QPointF(150, 100) << QPointF(80, 40) << QPointF(90, 40);
        // Here 100 beyond the right edge against 20 below the bottom, so the base moves to the
        // right edge, in its lower half.
        QTest::newRow("farther out sideways") << QPointF(200, 60) << QPointF(100, 20) << QPointF(100, 30);
        QTest::newRow("above, left of centre") << QPointF(30, -50) << QPointF(10, 0) << QPointF(20, 0);
        QTest::newRow("left, above centre") << QPointF(-50, 10) << QPointF(0, 10) << QPointF(0, 20);
    }

    void pointer_base_sits_on_the_nearest_edge()
    {
        QFETCH(QPointF, anchor);
        QFETCH(QPointF, first);
        QFETCH(QPointF, second);

        const QRectF bubble(0, 0, 100, 40);
        QCOMPARE(Callout::pointer(bubble, anchor), QPolygonF({first, anchor, second}));
        const QPainterPath path = Callout::outline(bubble, anchor, true);
        // The tip lies on the border of the bounding rectangle, which QRectF::contains counts as
        // inside.
        QVERIFY(path.boundingRect().contains(anchor));
        QVERIFY(path.contains(bubble.center()));
    }

    void no_pointer_inside_the_bubble_or_without_anchor()
    {
        const QRectF bubble(0, 0, 100, 40);
        QCOMPARE(Callout::outline(bubble, QPointF(30, 20), true).boundingRect(), bubble);
        // This anchor is outside the bubble, so the false flag alone keeps the pointer away.
        QCOMPARE(Callout::outline(bubble, QPointF(30, 100), false).boundingRect(), bubble);

        // The drawing's bounds cover both bubble and pointer.
        ChartFixture f;
        f.view->show_callout(QPointF(0, 0), true, QStringLiteral("AX"));
        Callout* item = f.view->hover_callout->item;
        // Moves the bubble right of and above its anchor, so the pointer reaches out to the left
        // and downwards; the last check therefore looks at those two sides.
        item->setPos(item->pos() + QPointF(300, -200));
        // The anchor's pixel is in the parent's coordinates, while boundingRect uses the item's
        // own.
        const QPointF tip = item->mapFromParent(item->chart->mapToPosition(item->anchor));
        const QRectF bounds = item->boundingRect();
        QVERIFY(bounds.contains(item->bubble_rect));
        QVERIFY(bounds.left() <= tip.x() && bounds.bottom() >= tip.y());
    }

    void held_callouts_stay_until_their_point_leaves()
    {
        ChartFixture f;
        f.set_points(0, points_from(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        f.view->show_series(0);

        f.view->hold_callout();  // without a hover nothing is held
        QVERIFY(f.view->held_callouts.isEmpty());
        // The call still leaves a hover entry behind, although nothing was held.
        QVERIFY(f.view->hover_callout);

        // 6 is deliberately not last: the entries to be removed lie on both sides of the one that
        // stays, so removal must cope with shifting indexes.
        for (double x : {1.0, 2.0, 6.0, 3.0}) {
            f.view->show_callout(QPointF(x, x), true, QStringLiteral("AX"));
            f.view->hold_callout();
        }
        QCOMPARE(f.view->held_callouts.size(), 4);
        f.view->show_callout(QPointF(4, 4), true, QStringLiteral("AX"));

        // A dragged callout goes back to its point at the next update.
        Callout* dragged = f.view->held_callouts[2]->item;
        dragged->setPos(dragged->pos() + QPointF(40, 40));

        f.view->trim_series(0, 5);  // data from x = 5 on
        // Trimming changes the data; this call then drops the callouts whose x lies before the
        // first point of series 0. 1, 2 and 3 go, 6 stays.
        f.view->update_callouts();
        QCOMPARE(f.view->held_callouts.size(), 1);
        QCOMPARE(f.view->held_callouts[0]->x, 6.0);
        QCOMPARE(dragged->pos(), placed_at(dragged));
        QVERIFY(!f.view->hover_callout);  // hovered at 4, before the data

        // With series 0 empty every callout stays.
        f.view->show_callout(QPointF(1, 1), true, QStringLiteral("AY"));
        f.set_points(0, {});
        // An empty series 0 gives no first time to compare with, so even the hover at x = 1 is
        // kept.
        f.view->update_callouts();
        QCOMPARE(f.view->held_callouts.size(), 1);
        QVERIFY(f.view->hover_callout);

        f.view->clear_callouts();
        QVERIFY(f.view->held_callouts.isEmpty());
        QVERIFY(!f.view->hover_callout);
        QVERIFY(f.view->chart()->childItems().size() > 0);  // the chart's own items stay
        const auto items_left = f.view->chart()->childItems().size();
        // Clearing with no callouts left must not touch the chart's other child items.
        f.view->clear_callouts();
        QCOMPARE(f.view->chart()->childItems().size(), items_left);
    }

    void a_callout_follows_a_left_button_drag()
    {
        ChartFixture f;
        f.view->show_callout(QPointF(0, 0), true, QStringLiteral("AX"));
        Callout* item = f.view->hover_callout->item;
        QGraphicsScene* scene = f.view->scene();
        const QPointF start = item->pos();

        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::LeftButton);
        press.setButtons(Qt::LeftButton);
        press.setPos(QPointF(3, 4));
        // Events start out accepted, so this is reset to make sure that the acceptance checked
        // below comes from the callout.
        press.setAccepted(false);
        scene->sendEvent(item, &press);
        QVERIFY(press.isAccepted());

        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setButtons(Qt::LeftButton);
        // The drag distance is the position minus the button-down position: (13, 24) - (3, 4) =
        // (10, 20).
        move.setButtonDownPos(Qt::LeftButton, QPointF(3, 4));
        move.setPos(QPointF(13, 24));
        scene->sendEvent(item, &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(item->pos(), start + QPointF(10, 20));

        // A move without a pressed button must be ignored by the item and leave it in place.
        QGraphicsSceneMouseEvent hover(QEvent::GraphicsSceneMouseMove);
        hover.setButtons(Qt::NoButton);
        hover.setPos(QPointF(50, 50));
        scene->sendEvent(item, &hover);
        QVERIFY(!hover.isAccepted());
        QCOMPARE(item->pos(), start + QPointF(10, 20));
    }

    // Times have ten fixed decimals and values six significant digits; with six digits for the
    // times too, 1000.00001 and 1000.00002 would both read 1000. A series without points gets no
    // column, and every line ends in a comma.
    void data_text_data()
    {
        QTest::addColumn<QList<QList<QPointF>>>("series");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("csv");

        using Points = QList<QPointF>;
        QTest::newRow("empty chart") << QList<Points>{{}, {}, {}} << "m/s2" << "time,\n";
        QTest::newRow("two points each") << QList<Points>{{{0, 1}, {0.5, 2}}, {{0, 3}, {0.5, 4}}, {{0, 5}, {0.5, 6}}}
                                         << "m/s2"
                                         << "time,AX(m/s2),AY(m/s2),AZ(m/s2),\n"
                                            "0.0000000000,1,3,5,\n"
                                            "0.5000000000,2,4,6,\n";
        // A single-axis sensor: only series 2 has points, and the times come from it.
        QTest::newRow("single axis") << QList<Points>{{}, {}, {{1.25, 7}, {1.5, 8}}} << "m/s2"
                                     << "time,AZ(m/s2),\n"
                                        "1.2500000000,7,\n"
                                        "1.5000000000,8,\n";
        // The second time comes from AY, as AX has ended by then. AX leaves an empty cell, which
        // keeps the value 4 under its own heading.
        QTest::newRow("shorter series") << QList<Points>{{{0, 1}}, {{0, 3}, {0.5, 4}}, {}} << "°/s"
                                        << "time,AX(°/s),AY(°/s),\n"
                                           "0.0000000000,1,3,\n"
                                           "0.5000000000,,4,\n";
        // Consecutive samples of the 10-us clock after 1000 s stay apart.
        QTest::newRow("late times") << QList<Points>{{{1000.00001, 0.000123456789}, {1000.00002, 1234567}}, {}, {}}
                                    << "m/s2"
                                    << "time,AX(m/s2),\n"
                                       "1000.0000100000,0.000123457,\n"
                                       "1000.0000200000,1.23457e+06,\n";
    }

    void data_text()
    {
        QFETCH(QList<QList<QPointF>>, series);
        QFETCH(QString, unit);
        QFETCH(QString, csv);

        ChartFixture f;
        f.view->unit = unit;
        // Empty lists are set as well, so a row's position in the table remains the series index
        // that selects AX, AY or AZ.
        for (int i = 0; i < series.size(); ++i)
            f.set_points(i, series[i]);
        QCOMPARE(f.view->chart_data_csv(), csv);
    }
};

// Chart views are widgets and need an application object, which this macro's main creates before
// running the tests.
QTEST_MAIN(TestCallouts)
#include "tst_callouts.moc"
