// Where the platform composes OpenGL widgets the series are drawn through OpenGL unless the
// renderer is a software one (as here, under Xvfb); drawn through OpenGL, a shown, populated
// view draws, switches axes and ends cleanly.
#include <QtTest>

#include "ChartFixture.h"
#include "cube.h"

using chart_test::ChartFixture;
using chart_test::points_from;

class TestGlChartView : public QObject
{
    Q_OBJECT

private slots:
    void opengl_series_draw_and_end_cleanly()
    {
        auto f = std::make_unique<ChartFixture>();
        f->host->resize(600, 400);
        f->frame->resize(600, 400);
        f->view->resize(600, 400);
        f->host->show();
        QVERIFY(QTest::qWaitForWindowExposed(f->host.get()));
        const bool software = cube::is_software_renderer(cube::gl_renderer());
        for (uint8_t i = 0; i < 3; ++i) {
            QCOMPARE(f->view->series[i]->useOpenGL(), !software);
            // The OpenGL path itself, which a graphics card takes.
            f->view->series[i]->setUseOpenGL(true);
            QList<double> ys;
            for (int k = 0; k < 500; ++k)
                ys << std::sin(k * 0.05 + i);
            f->set_points(i, points_from(1, ys));
            f->view->show_series(i);
        }
        f->view->rescale(0);
        f->view->show_callout(QPointF(10, 0.5), true, QStringLiteral("AX"));
        f->view->hold_callout();
        QVERIFY(!f->view->grab().isNull());
        f->view->use_log_x_axis();
        f->view->fit_x_to_data();
        QVERIFY(!f->view->grab().isNull());
        f->view->hide_series(1);
        QTest::qWait(50);
        f.reset();
    }
};

QTEST_MAIN(TestGlChartView)
#include "tst_gl_chart_view.moc"
