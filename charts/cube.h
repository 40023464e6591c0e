#pragma once

#include <QBasicTimer>
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QQuaternion>
#include <QString>

class GeometryEngine;
class QOpenGLTexture;

// The 3-D attitude view: a textured cube turned by three angles in degrees, read every 10 ms
// through pointers to cells its owner writes. It knows nothing of sensors, and the user cannot
// turn it.
class cube : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    explicit cube(QWidget* parent = nullptr);
    ~cube() override;

    // Rotations about the view's x, y and z axes. The cells stay the caller's and must outlive
    // the widget; a cell not given reads as 0.
    void set_angle_sources(const double* x, const double* y, const double* z);

    // Whether a window of this platform can hold an OpenGL widget. Where it cannot (the offscreen
    // and other platforms without OpenGL composition), the first repaint of any window that holds
    // one crashes inside Qt, so the window must not keep the view there.
    static bool platform_supports_gl_widgets();
    // GL_RENDERER of a context made on this platform; empty where none can be made current.
    static QString gl_renderer();
    // Whether a renderer string names one of Mesa's software rasterisers (llvmpipe, softpipe,
    // swrast): there the chart series cost more through OpenGL than through the painter.
    static bool is_software_renderer(const QString& renderer);

protected:
    void timerEvent(QTimerEvent* event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    void load_shaders();
    void load_texture();

    QBasicTimer frame_timer;
    QOpenGLShaderProgram shader_program;
    GeometryEngine* geometry_engine = nullptr;
    QOpenGLTexture* face_texture = nullptr;
    QMatrix4x4 projection_matrix;
    QQuaternion orientation;
    const double* angle_x_source = nullptr;
    const double* angle_y_source = nullptr;
    const double* angle_z_source = nullptr;
};
