// The 3-D view on a real display with OpenGL: which tile of the texture faces the viewer, and
// how it lies, for the three angle cells; the redraw that follows a cell on its own; a click on
// the view, which leaves the keyboard focus where it was; and a view whose shaders are missing.
#include <QtTest>

#include <QLabel>
#include <QMatrix4x4>
#include <QOpenGLWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#ifdef TRELMO_TEST_XCB
#include <xcb/xcb.h>
#endif

#include "MainWindow.h"
#include "QSensors.h"
#include "cube.h"

namespace {

const QImage& texture_picture()
{
    static const QImage picture = QImage(QStringLiteral(":/files/cube.png")).convertToFormat(QImage::Format_RGB32);
    return picture;
}

// Where the point (sx, sy) of the square facing the viewer (z = +1 of the turned cube, both
// coordinates in -1 ... 1) lands in the widget.
QPoint screen_position(double sx, double sy, const QSize& size)
{
    QMatrix4x4 projection;
    projection.perspective(45, float(size.width()) / float(size.height()), 3, 7);
    QMatrix4x4 model_view;
    model_view.translate(0, 0, -5);
    const QVector3D device = (projection * model_view).map(QVector3D(float(sx), float(sy), 1));
    return {int((device.x() + 1) / 2 * size.width()), int((1 - device.y()) / 2 * size.height())};
}

// How a tile shows on the square that faces the viewer: its texture columns u0 ... u1 and its
// row (v from v0, half the picture high; v = 0 is the picture's bottom edge), and the quarter
// turns (counter-clockwise, as the viewer sees them) of the picture.
struct FacingTile
{
    float u0, u1, v0;
    int quarter_turns;
};

// The picture point that the point (sx, sy) of the facing square shows.
QPointF picture_point(const FacingTile& tile, double sx, double sy)
{
    for (int i = 0; i < tile.quarter_turns; ++i) {
        const double x = sx;
        sx = sy;
        sy = -x;
    }
    const double u = tile.u0 + (sx + 1) / 2 * (tile.u1 - tile.u0);
    const double v = tile.v0 + (sy + 1) / 2 * 0.5;
    const QSize size = texture_picture().size();
    return {qMin(u * size.width(), size.width() - 1.0), qMin((1 - v) * size.height(), size.height() - 1.0)};
}

QPoint nearest_texel(const QPointF& point, int dx, int dy)
{
    const QSize size = texture_picture().size();
    return {qBound(0, int(point.x()) + dx, size.width() - 1), qBound(0, int(point.y()) + dy, size.height() - 1)};
}

bool coloured(QRgb c)
{
    const int high = qMax(qRed(c), qMax(qGreen(c), qBlue(c)));
    const int low = qMin(qRed(c), qMin(qGreen(c), qBlue(c)));
    return high - low > 80 || high < 60;
}

int distance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// Of the points of the facing square whose texel is an arrow, a letter or the marker, the share
// the frame shows in that texel's colour: all of it for the right tile, at most about 70 % for a
// wrong or turned one.
double share_shown(const QImage& frame, const FacingTile& tile)
{
    // No picture before the view's window has drawn once.
    if (frame.isNull())
        return 0;
    int compared = 0, matched = 0;
    for (int i = 0; i <= 60; ++i) {
        for (int j = 0; j <= 60; ++j) {
            const double sx = -0.95 + 1.9 * i / 60, sy = -0.95 + 1.9 * j / 60;
            const QPointF texel = picture_point(tile, sx, sy);
            const QRgb expected = texture_picture().pixel(nearest_texel(texel, 0, 0));
            if (!coloured(expected))
                continue;
            ++compared;
            // Within a texel of where it should be: edges are filtered, and rounding moves them.
            const QRgb shown = frame.pixel(screen_position(sx, sy, frame.size()));
            int nearest = distance(shown, expected);
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    nearest = qMin(nearest, distance(shown, texture_picture().pixel(nearest_texel(texel, dx, dy))));
            if (nearest < 60)
                ++matched;
        }
    }
    return compared ? double(matched) / compared : 0;
}

enum class Hue { Red, Green, Blue, Grey };

Hue hue(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r > g + 80 && r > b + 80)
        return Hue::Red;
    if (g > r + 50 && g > b + 50)
        return Hue::Green;
    if (b > r + 80 && b > g + 40)
        return Hue::Blue;
    if (qAbs(r - g) < 20 && qAbs(g - b) < 20 && r > 150)
        return Hue::Grey;
    return Hue(-1);
}

#ifdef TRELMO_TEST_XCB
xcb_connection_t* x_connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A left click at `at` in `target`, sent through the X server as the pointer's would come: the
// platform's own handling of a press (which activates the window clicked) runs.
void x_click(xcb_connection_t* connection, const QWindow& target, QPoint at)
{
    for (const uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
        xcb_button_press_event_t event{};
        event.response_type = type;
        event.detail = 1;
        event.time = XCB_CURRENT_TIME;
        event.event = xcb_window_t(target.winId());
        event.event_x = int16_t(at.x());
        event.event_y = int16_t(at.y());
        event.same_screen = 1;
        event.state = type == XCB_BUTTON_RELEASE ? uint16_t(XCB_BUTTON_MASK_1) : uint16_t(0);
        xcb_send_event(connection, 0, event.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
}

// The window that has the X server's keyboard focus.
xcb_window_t x_focus(xcb_connection_t* connection)
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : 0;
    free(reply);
    return focus;
}
#endif

class ReleaseCounter : public QObject
{
public:
    int releases = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Hue)

class TestGlCube : public QObject
{
    Q_OBJECT

    double pitch = 0, yaw = 0, roll = 0;
    std::unique_ptr<cube> view;

    // The view draws into a native window of its own, which grab() leaves out: its pixels are
    // read from that window's framebuffer.
    static QImage frame_of(const cube& shown)
    {
        return shown.surface()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
    QImage frame() { return frame_of(*view); }

private slots:
    void initTestCase()
    {
        QVERIFY(cube::platform_supports_gl_widgets());
        view = std::make_unique<cube>();
        view->set_angle_sources(&pitch, &yaw, &roll);
        view->resize(400, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(QTest::qWaitForWindowExposed(view->surface()));
    }

    void cleanupTestCase() { view.reset(); }

    void facing_tile_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        QTest::addColumn<float>("u0");
        QTest::addColumn<float>("u1");
        QTest::addColumn<float>("v0");
        QTest::addColumn<int>("quarter_turns");
        // Two points of the facing square ((sx, sy) in -1 ... 1) and the colours they must show.
        QTest::addColumn<QPointF>("probe_1");
        QTest::addColumn<Hue>("hue_1");
        QTest::addColumn<QPointF>("probe_2");
        QTest::addColumn<Hue>("hue_2");

        // Level: the front tile, Z up, X right; its centre is the light-grey face.
        QTest::newRow("zero: front") << 0.0 << 0.0 << 0.0 << 0.0f << 0.33f << 0.0f << 0 << QPointF(0.13, -0.36)
                                     << Hue::Red << QPointF(-0.354, 0.12) << Hue::Blue;
        // Turned about the view's x axis, the top comes forward, Y up, X right.
        QTest::newRow("x 90: top") << 90.0 << 0.0 << 0.0 << 0.33f << 0.66f << 0.5f << 0 << QPointF(0.15, -0.36)
                                   << Hue::Red << QPointF(-0.333, 0.12) << Hue::Green;
        // About the y axis, the left face: Z up, Y pointing left.
        QTest::newRow("y 90: left") << 0.0 << 90.0 << 0.0 << 0.66f << 1.0f << 0.0f << 0 << QPointF(-0.1, -0.36)
                                    << Hue::Green << QPointF(0.373, 0.12) << Hue::Blue;
        // About the z axis the front tile turns in its plane: X now points up, Z to the left.
        QTest::newRow("z 90: front turned") << 0.0 << 0.0 << 90.0 << 0.0f << 0.33f << 0.0f << 1 << QPointF(0.36, 0.13)
                                            << Hue::Red << QPointF(-0.12, -0.354) << Hue::Blue;
    }

    void facing_tile()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        QFETCH(float, u0);
        QFETCH(float, u1);
        QFETCH(float, v0);
        QFETCH(int, quarter_turns);
        QFETCH(QPointF, probe_1);
        QFETCH(Hue, hue_1);
        QFETCH(QPointF, probe_2);
        QFETCH(Hue, hue_2);

        // Only the cells change: the view's own timer brings them to the screen.
        pitch = x;
        yaw = y;
        roll = z;
        const FacingTile tile{u0, u1, v0, quarter_turns};
        QTRY_VERIFY_WITH_TIMEOUT(share_shown(frame(), tile) > 0.95, 10000);

        const QImage shown = frame();
        QCOMPARE(hue(shown.pixel(shown.rect().center())), Hue::Grey);
        QCOMPARE(hue(shown.pixel(screen_position(probe_1.x(), probe_1.y(), shown.size()))), hue_1);
        QCOMPARE(hue(shown.pixel(screen_position(probe_2.x(), probe_2.y(), shown.size()))), hue_2);
        // Outside the cube the background is black.
        QCOMPARE(shown.pixel(3, 3), qRgb(0, 0, 0));
    }

    void without_angle_cells_the_view_is_level()
    {
        cube level;
        level.resize(400, 400);
        level.show();
        QVERIFY(QTest::qWaitForWindowExposed(&level));
        const FacingTile front{0.0f, 0.33f, 0.0f, 0};
        QTRY_VERIFY_WITH_TIMEOUT(share_shown(frame_of(level), front) > 0.95, 10000);
    }

    void window_view_turns_by_the_window_cells()
    {
        // The window hands the 3-D view its three cells: pitch about x, yaw about y, roll about z.
        // Its view is larger than the picture's tiles, so edges are blurred by the filter: the
        // tile shown is the one that matches best, and clearly.
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget_charts"));
        // The 3-D tab opens only for a sensor (the board object owns it).
        window.txb->sensor = new QSensors;
        tabs->setTabVisible(4, true);
        tabs->setCurrentIndex(4);
        auto* shown = window.findChild<cube*>(QStringLiteral("openGLWidget_3d"));
        QVERIFY(shown);

        const FacingTile front{0.0f, 0.33f, 0.0f, 0}, top{0.33f, 0.66f, 0.5f, 0}, left{0.66f, 1.0f, 0.0f, 0},
            front_turned{0.0f, 0.33f, 0.0f, 1};
        const FacingTile candidates[] = {front, top, left, front_turned};
        const auto facing = [&]() {
            const QImage frame = frame_of(*shown);
            int best = -1;
            double best_share = 0.8;
            for (int i = 0; i < 4; ++i) {
                const double share = share_shown(frame, candidates[i]);
                if (share > best_share) {
                    best = i;
                    best_share = share;
                }
            }
            return best;
        };
        QTRY_COMPARE_WITH_TIMEOUT(facing(), 0, 10000);
        *window.cube_pitch = 90;
        QTRY_COMPARE_WITH_TIMEOUT(facing(), 1, 10000);
        *window.cube_pitch = 0;
        *window.cube_yaw = 90;
        QTRY_COMPARE_WITH_TIMEOUT(facing(), 2, 10000);
        *window.cube_yaw = 0;
        *window.cube_roll = 90;
        QTRY_COMPARE_WITH_TIMEOUT(facing(), 3, 10000);
    }

    void drawn_only_when_it_turns_visibly()
    {
        QSignalSpy frames(view->surface(), &QOpenGLWindow::frameSwapped);
        pitch = 10;
        yaw = 20;
        roll = 30;
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 0, 10000);
        QTest::qWait(200);

        // At rest, and turned by a hundredth of a degree: nothing to draw.
        frames.clear();
        QTest::qWait(500);
        QCOMPARE(frames.size(), 0);
        pitch += 0.01;
        QTest::qWait(500);
        QCOMPARE(frames.size(), 0);

        // Turning a degree each tick for a second: a frame per tick at most, and it keeps up.
        QElapsedTimer clock;
        clock.start();
        for (int step = 1; step <= 50; ++step) {
            pitch = 10 + step;
            QTest::qWait(20);
        }
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(frames.size() >= 10, qPrintable(QString::number(frames.size())));
        QVERIFY2(frames.size() <= elapsed / 20 + 2, qPrintable(QStringLiteral("%1 frames in %2 ms")
                                                                   .arg(frames.size()).arg(elapsed)));
        // The last turn is on the screen: x 90 brings the top tile forward.
        pitch = 90;
        yaw = 0;
        roll = 0;
        QTRY_VERIFY_WITH_TIMEOUT(share_shown(frame(), FacingTile{0.33f, 0.66f, 0.5f, 0}) > 0.95, 10000);
    }

    // The view is a native window of its own; clicked, it must not take the keyboard focus
    // from the window it is in, and Tab passes it by.
    void a_click_leaves_the_keyboard_focus()
    {
#ifndef TRELMO_TEST_XCB
        QSKIP("needs the X client library");
#else
        xcb_connection_t* connection = x_connection();
        if (!connection)
            QSKIP("needs an X display");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("before"));
        auto* shown = new cube;
        auto* after = new QPushButton(QStringLiteral("after"));
        for (QWidget* widget : {static_cast<QWidget*>(before), static_cast<QWidget*>(shown), static_cast<QWidget*>(after)})
            layout->addWidget(widget);
        window.resize(400, 500);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(QTest::qWaitForWindowExposed(shown->surface()));
        before->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), before);

        ReleaseCounter clicks;
        shown->surface()->installEventFilter(&clicks);
        x_click(connection, *shown->surface(), shown->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(clicks.releases, 1, 10000);
        // The press has been handled: whatever it asked of the server is answered by now.
        QCOMPARE(x_focus(connection), xcb_window_t(window.winId()));
        QCOMPARE(QGuiApplication::focusWindow(), window.windowHandle());
        QCOMPARE(QApplication::focusWidget(), before);

        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), after);
#endif
    }

    void missing_shaders_close_the_view_only()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("still here"));
        layout->addWidget(label);
        auto* broken = new cube;
        broken->set_angle_sources(&pitch, &yaw, &roll);
        layout->addWidget(broken);
        window.resize(400, 500);

        // Without the collection there are no shaders (and no texture) to load.
        unload_collection();
        window.show();
        const bool exposed = QTest::qWaitForWindowExposed(&window);
        QTRY_VERIFY_WITH_TIMEOUT(broken->isHidden(), 10000);
        reload_collection();
        QVERIFY(exposed);

        // The rest of the window goes on being drawn; the closed view keeps its timer harmlessly.
        QTest::qWait(50);
        QVERIFY(label->isVisible());
        QVERIFY(!window.grab().isNull());
    }

private:
    static void unload_collection() { Q_CLEANUP_RESOURCE(files); }
    static void reload_collection() { Q_INIT_RESOURCE(files); }
};

QTEST_MAIN(TestGlCube)
#include "tst_gl_cube.moc"
