// The main window on a real display with OpenGL: the 3-D view is in the form, the shaders of the
// collection compile, and a picture of every chart page is written for people to look at
// (into $TRELMO_SCREENSHOT_DIR, or screenshots/ in the test's working folder); the picture of
// the 3-D page shows the cube.
#include <QtTest>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QTabWidget>
#include <QVBoxLayout>

#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "cube.h"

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
        QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("accel_values"));
        QCOMPARE(layout->itemAt(1)->widget(), view);
    }

    // On Mesa's software rasteriser (Xvfb's) the chart series are drawn by the painter, while
    // the 3-D view stays an OpenGL widget.
    void series_without_opengl_on_a_software_renderer()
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
        auto* view = window.findChild<cube*>(QStringLiteral("openGLWidget_3d"));
        QVERIFY(view);
        window.findChild<QTabWidget*>(QStringLiteral("tabWidget_charts"))->setCurrentIndex(4);
        QTRY_VERIFY_WITH_TIMEOUT(view->isValid(), 10000);
        QVERIFY(view->context());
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

        // The 3-D page as the picture shows it: the level cube turns its light-grey front face to
        // the viewer, and black background lies around it.
        auto* page = window.findChild<QWidget*>(QStringLiteral("tab_3d"));
        auto* view = window.findChild<cube*>(QStringLiteral("openGLWidget_3d"));
        QVERIFY(page && view);
        // The 3-D tab opens only for a sensor (the board object owns it).
        window.txb->sensor = new QSensors;
        tabs->setTabVisible(tabs->indexOf(page), true);
        tabs->setCurrentWidget(page);
        const qreal ratio = window.devicePixelRatio();
        const auto pixel_at = [&](const QImage& picture, QPoint in_view) {
            return picture.pixel((QPointF(view->mapTo(&window, in_view)) * ratio).toPoint());
        };
        const auto light_grey = [](QRgb c) {
            return qAbs(qRed(c) - qGreen(c)) < 20 && qAbs(qGreen(c) - qBlue(c)) < 20 && qRed(c) > 150;
        };
        QTRY_VERIFY_WITH_TIMEOUT(light_grey(pixel_at(window.grab().toImage(), view->rect().center())), 10000);
        const QImage picture = window.grab().toImage();
        QCOMPARE(QColor(pixel_at(picture, QPoint(3, 3))), QColor(Qt::black));
        QCOMPARE(QColor(pixel_at(picture, QPoint(view->width() - 4, view->height() - 4))), QColor(Qt::black));
        QVERIFY(window.close());
    }
};

QTEST_MAIN(TestGlWindow)
#include "tst_gl_window.moc"
