// The main window on a real display with OpenGL: the 3-D view is in the form, nothing composes
// the window through OpenGL, the shaders of the collection compile, and a picture of every chart
// page is written for people to look at (into $TRELMO_SCREENSHOT_DIR, or screenshots/ in the
// test's working folder); the screen shows the cube on the 3-D page.
#include <QtTest>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QOpenGLWindow>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "cube.h"

namespace {

bool light_grey(QRgb c)
{
    return qAbs(qRed(c) - qGreen(c)) < 20 && qAbs(qGreen(c) - qBlue(c)) < 20 && qRed(c) > 150;
}

// Whether the rectangle `view` of `picture` shows the level cube: its light-grey front face in
// the middle, and black background in two corners.
bool shows_level_cube(const QImage& picture, const QRect& view)
{
    const QRgb black = qRgb(0, 0, 0);
    return !picture.isNull() && light_grey(picture.pixel(view.center())) && picture.pixel(view.topLeft() + QPoint(3, 3)) == black &&
           picture.pixel(view.bottomRight() - QPoint(3, 3)) == black;
}

// Shows the 3-D tab; it opens only for a sensor (the board object owns it).
void show_3d_tab(MainWindow& window)
{
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget_charts"));
    auto* page = window.findChild<QWidget*>(QStringLiteral("tab_3d"));
    window.txb->sensor = new QSensors;
    tabs->setTabVisible(tabs->indexOf(page), true);
    tabs->setCurrentWidget(page);
}

} // namespace

class TestGlWindow : public QObject
{
    Q_OBJECT

private slots:
    void three_d_view_is_in_its_page()
    {
        QVERIFY(cube::platform_supports_gl_widgets());
        MainWindow window;
        auto* view = window.findChild<cube*>(QStringLiteral("openGLWidget_3d"));
        QVERIFY(view);
        QCOMPARE(view->metaObject()->className(), "cube");
        auto* page = window.findChild<QWidget*>(QStringLiteral("tab_3d"));
        QCOMPARE(view->parentWidget(), page);
        auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), QStringLiteral("verticalLayout_7"));
        // The read-outs' row stands behind a fence of its own in the page's layout.
        QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("accel_values_fence"));
        QCOMPARE(window.findChild<QWidget*>(QStringLiteral("accel_values"))->parentWidget(), layout->itemAt(0)->widget());
        QCOMPARE(layout->itemAt(1)->widget(), view);
    }

    // On Mesa's software rasteriser (Xvfb's) the chart series are drawn by the painter, and the
    // 3-D view draws into an OpenGL window of its own: the main window's top level stays a
    // raster surface, so its repaints do not go through OpenGL, also while the cube is shown.
    void nothing_composes_the_window_through_opengl()
    {
        const QString renderer = cube::gl_renderer();
        QVERIFY2(cube::is_software_renderer(renderer), qPrintable(renderer));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<QChartViewWithScrollBar*> views = window.findChildren<QChartViewWithScrollBar*>();
        QVERIFY(views.size() >= 20);
        int series = 0;
        for (QChartViewWithScrollBar* view : views) {
            for (const auto& line : view->series) {
                QVERIFY2(!line->useOpenGL(), qPrintable(view->objectName()));
                ++series;
            }
        }
        QVERIFY(series > 0);
        QCOMPARE(window.windowHandle()->surfaceType(), QSurface::RasterSurface);

        auto* view = window.findChild<cube*>(QStringLiteral("openGLWidget_3d"));
        QVERIFY(view);
        show_3d_tab(window);
        QTRY_VERIFY_WITH_TIMEOUT(view->surface()->isValid(), 10000);
        QVERIFY(view->surface()->context());
        QCOMPARE(view->surface()->surfaceType(), QSurface::OpenGLSurface);
        // The cube is drawn.
        const auto frame = [view]() { return view->surface()->grabFramebuffer(); };
        QTRY_VERIFY_WITH_TIMEOUT(shows_level_cube(frame(), frame().rect()), 10000);
        QCOMPARE(window.windowHandle()->surfaceType(), QSurface::RasterSurface);
    }

    void shaders_compile_and_link()
    {
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        QVERIFY(context.create());
        QVERIFY(context.makeCurrent(&surface));
        {
            QOpenGLShaderProgram program;
            QVERIFY2(program.addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/files/vshader.glsl")),
                     qPrintable(program.log()));
            QVERIFY2(program.addShaderFromSourceFile(QOpenGLShader::Fragment, QStringLiteral(":/files/fshader.glsl")),
                     qPrintable(program.log()));
            QVERIFY2(program.link(), qPrintable(program.log()));
            QVERIFY(program.bind());
            // The names the 3-D view feeds.
            QVERIFY(program.attributeLocation("a_position") >= 0);
            QVERIFY(program.attributeLocation("a_texcoord") >= 0);
            QVERIFY(program.uniformLocation("mvp_matrix") >= 0);
            QVERIFY(program.uniformLocation("texture") >= 0);
            program.release();
        }
        context.doneCurrent();
    }

    void screenshots_of_the_chart_pages()
    {
        const QString folder = qEnvironmentVariableIsSet("TRELMO_SCREENSHOT_DIR")
            ? qEnvironmentVariable("TRELMO_SCREENSHOT_DIR")
            : QDir::current().filePath(QStringLiteral("screenshots"));
        QVERIFY(QDir().mkpath(folder));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget_charts"));
        QVERIFY(tabs);
        for (int index = 0; index < tabs->count(); ++index) {
            tabs->setCurrentIndex(index);
            QTest::qWait(50);
            const QImage picture = window.grab().toImage();
            QCOMPARE(picture.size(), window.size() * window.devicePixelRatio());
            const QString path = QDir(folder).filePath(
                QStringLiteral("main_window_%1_%2.png").arg(index).arg(tabs->widget(index)->objectName()));
            QVERIFY2(picture.save(path), qPrintable(path));
            qInfo("wrote %s", qPrintable(QDir(path).absolutePath()));
        }

        // The 3-D page as the screen shows it: the level cube turns its light-grey front face to
        // the viewer, and black background lies around it. The view's own window is read from
        // the screen, where it must lie at the view's place in the window, above the page.
        auto* view = window.findChild<cube*>(QStringLiteral("openGLWidget_3d"));
        QVERIFY(view);
        show_3d_tab(window);
        // The view's place in the window's pixels, once the page is laid out.
        const auto area = [&]() {
            const qreal ratio = window.devicePixelRatio();
            return QRect((QPointF(view->mapTo(&window, QPoint(0, 0))) * ratio).toPoint(), view->size() * ratio);
        };
        const auto on_screen = [&]() { return window.screen()->grabWindow(window.winId()).toImage(); };
        QTRY_VERIFY_WITH_TIMEOUT(shows_level_cube(on_screen(), area()), 10000);
        const QImage picture = on_screen();
        QVERIFY(light_grey(picture.pixel(area().center())));
        QCOMPARE(QColor(picture.pixel(area().topLeft() + QPoint(3, 3))), QColor(Qt::black));
        QCOMPARE(QColor(picture.pixel(area().bottomRight() - QPoint(3, 3))), QColor(Qt::black));
        QVERIFY(window.close());
    }
};

QTEST_MAIN(TestGlWindow)
#include "tst_gl_window.moc"
