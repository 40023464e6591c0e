// The zoom windows of a drawn band and of the Alt + wheel zoom around the pointer.
#include <QtTest>

#include <optional>

#include "ZoomWindow.h"

// Checks two ways of turning mouse positions into a zoom window given as fractions of a plot area:
// from two drag corners, and from a single pointer position. Each test slot runs once per row of
// its matching _data slot, calls ZoomWindow with that row's area and points, and compares the
// result with the expected optional, where an empty one means no zoom. The metatype declaration
// lets that optional travel through the QtTest data tables.
Q_DECLARE_METATYPE(std::optional<ZoomWindow>)

namespace {

const QRectF plot(50.4, 20.6, 400, 200);  // left rounds to 50, top to 21

bool same(const std::optional<ZoomWindow>& a, const std::optional<ZoomWindow>& b)
{
    // Two empty windows match; an empty one never matches a filled one, and neither is
    // dereferenced below.
    if (!a || !b)
        return !a && !b;
    // qFuzzyCompare is relative and fails when one side is exactly 0, as the left edge is in some
    // rows, so both sides are shifted by 1.
    return qFuzzyCompare(1 + a->left, 1 + b->left) && qFuzzyCompare(1 + a->top, 1 + b->top)
           && qFuzzyCompare(1 + a->right, 1 + b->right) && qFuzzyCompare(1 + a->bottom, 1 + b->bottom);
}

QString text(const std::optional<ZoomWindow>& w)
{
    return w ? QStringLiteral("%1 %2 %3 %4").arg(w->left).arg(w->top).arg(w->right).arg(w->bottom)
             : QStringLiteral("none");
}

} // namespace

class TestZoomWindow : public QObject
{
    Q_OBJECT

private slots:
    void between_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<std::optional<ZoomWindow>>("expected");

        // Fractions are taken from the unrounded plot origin here: left is (150 - 50.4) / 400 =
        // 0.249, not 0.25. The next three rows drag between corners of the same rectangle and must
        // all give this ordered window.
        const std::optional<ZoomWindow> quarter = ZoomWindow{(150 - 50.4) / 400, (70 - 20.6) / 200,
                                                             (250 - 50.4) / 400, (120 - 20.6) / 200};
        QTest::newRow("downwards") << plot << QPoint(150, 70) << QPoint(250, 120) << quarter;
        QTest::newRow("upwards") << plot << QPoint(250, 120) << QPoint(150, 70) << quarter;
        QTest::newRow("crossed") << plot << QPoint(150, 120) << QPoint(250, 70) << quarter;
        // The end point is not clamped to the plot: right comes to 449.6 / 400 = 1.124.
        QTest::newRow("ends beyond the plot")
            << plot << QPoint(250, 120) << QPoint(500, 300)
            << std::optional<ZoomWindow>(ZoomWindow{(250 - 50.4) / 400, (120 - 20.6) / 200, (500 - 50.4) / 400,
                                                    (300 - 20.6) / 200});
        // Dividing by this width would give 0 / 0, so no window is expected.
        QTest::newRow("no width") << QRectF(50, 20, 0, 200) << QPoint(50, 70) << QPoint(50, 120)
                                  << std::optional<ZoomWindow>();
        QTest::newRow("no height") << QRectF(50, 20, 400, 0) << QPoint(150, 20) << QPoint(250, 20)
                                   << std::optional<ZoomWindow>();
    }

    void between()
    {
        QFETCH(QRectF, area);
        QFETCH(QPoint, start);
        QFETCH(QPoint, end);
        QFETCH(std::optional<ZoomWindow>, expected);
        const std::optional<ZoomWindow> window = ZoomWindow::between(area, start, end);
        QVERIFY2(same(window, expected), qPrintable(text(window) + QStringLiteral(" instead of ") + text(expected)));
    }

    void around_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<std::optional<ZoomWindow>>("expected");

        // Pointer offsets within the plot: px = x - 50, py = y - 21.
        QTest::newRow("middle") << plot << QPoint(250, 121)
                                << std::optional<ZoomWindow>(ZoomWindow{0.25, 0.25, 0.75, 0.75});
        // The pointer is at 120 / 400 = 0.3 and 60 / 200 = 0.3, and the window reaches 0.25 to
        // each side of it: 0.05 to 0.55.
        QTest::newRow("off centre") << plot << QPoint(170, 81)
                                    << std::optional<ZoomWindow>(ZoomWindow{0.05, 0.05, 0.55, 0.55});
        // At 40 / 400 = 0.1 the half width shrinks to the distance from the edge, giving 0 to 0.2
        // with the pointer still in the middle; the height keeps its full half.
        QTest::newRow("near the left edge")
            << plot << QPoint(90, 121) << std::optional<ZoomWindow>(ZoomWindow{0, 0.25, 0.2, 0.75});
        // The limit case: 100 / 400 = 0.25 just fits the full half width.
        QTest::newRow("at the first quarter") << plot << QPoint(150, 121)
                                              << std::optional<ZoomWindow>(ZoomWindow{0, 0.25, 0.5, 0.75});
        QTest::newRow("near the bottom right corner")
            << plot << QPoint(410, 201) << std::optional<ZoomWindow>(ZoomWindow{0.8, 0.8, 1, 1});
        // The offset is 0 here, which would leave a window of no width.
        QTest::newRow("on the left edge") << plot << QPoint(50, 121) << std::optional<ZoomWindow>();
        QTest::newRow("beyond the bottom") << plot << QPoint(250, 230) << std::optional<ZoomWindow>();
        QTest::newRow("on the axis labels") << plot << QPoint(20, 121) << std::optional<ZoomWindow>();
        QTest::newRow("no width") << QRectF(50, 20, 0, 200) << QPoint(50, 120) << std::optional<ZoomWindow>();
        QTest::newRow("no height") << QRectF(50, 20, 400, 0) << QPoint(250, 20) << std::optional<ZoomWindow>();
    }

    void around()
    {
        QFETCH(QRectF, area);
        QFETCH(QPoint, pointer);
        QFETCH(std::optional<ZoomWindow>, expected);
        const std::optional<ZoomWindow> window = ZoomWindow::around(area, pointer);
        QVERIFY2(same(window, expected), qPrintable(text(window) + QStringLiteral(" instead of ") + text(expected)));
    }
};

QTEST_APPLESS_MAIN(TestZoomWindow)
#include "tst_zoom_window.moc"
