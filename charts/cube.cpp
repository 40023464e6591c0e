#include "cube.h"

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLTexture>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "CubeSurface.h"
#include "GeometryEngine.h"

namespace {

float read_angle(const double* source)
{
    return source ? float(*source) : 0.0f;
}

// The cube's nearest corners lie up to about the surface's half height from its centre (the
// projection's 45-degree field of view at the cube's distance).
constexpr double corner_reach = 1.0;

// Half a pixel: a turn that moves no corner by more leaves the picture as it was.
constexpr double visible_step_px = 0.5;

// The angle in radians of the turn from one orientation to the other. The sine of the half
// angle, not its cosine, keeps small turns exact in float.
double turn_between(const QQuaternion& from, const QQuaternion& to)
{
    const QQuaternion step = from.conjugated() * to;
    const double half_sine = std::min(1.0, double(step.vector().length()));
    return 2 * std::asin(half_sine);
}

} // namespace

cube::cube(QWidget* parent)
    : QWidget(parent)
    , render_surface(new CubeSurface(*this))
    , surface_container(QWidget::createWindowContainer(render_surface, this))
{
    // The view takes no keyboard focus, so Tab passes it by.
    surface_container->setFocusPolicy(Qt::NoFocus);
}

cube::~cube()
{
    // The texture and the buffers belong to the surface's context.
    render_surface->makeCurrent();
    delete face_texture;
    delete geometry_engine;
    render_surface->doneCurrent();
}

QOpenGLWindow* cube::surface() const
{
    return render_surface;
}

void cube::set_angle_sources(const double* x, const double* y, const double* z)
{
    angle_x_source = x;
    angle_y_source = y;
    angle_z_source = z;
}

bool cube::platform_supports_gl_widgets()
{
    // These platforms draw widgets without OpenGL composition, even where they can make a context.
    static const QStringList without_composition = {QStringLiteral("offscreen"), QStringLiteral("minimal"),
                                                    QStringLiteral("linuxfb"), QStringLiteral("vnc")};
    if (without_composition.contains(QGuiApplication::platformName()))
        return false;
    QOpenGLContext context;
    return context.create();
}

QString cube::gl_renderer()
{
    QOpenGLContext context;
    if (!context.create())
        return QString();
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return QString();
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

bool cube::is_software_renderer(const QString& renderer)
{
    static const QRegularExpression software(QStringLiteral("\\b(llvmpipe|softpipe|swrast)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    return software.match(renderer).hasMatch();
}

void cube::timerEvent(QTimerEvent*)
{
    orientation = QQuaternion::fromEulerAngles(read_angle(angle_x_source), read_angle(angle_y_source),
                                               read_angle(angle_z_source));
    // A hidden view draws nothing; it shows the latest angles when it is exposed again. Only a
    // new turn is drawn, so frames come at most as often as the cells are written (the window's
    // tick), and none while the cube is still; a turn too small to move a pixel is not drawn
    // either: on a software rasteriser a frame costs several times the tick. Small turns add up
    // until they show, as the frame drawn is the base.
    if (!render_surface->isExposed())
        return;
    if (turn_is_visible(drawn_orientation, orientation, render_surface->height()))
        render_surface->update();
}

bool cube::turn_is_visible(const QQuaternion& from, const QQuaternion& to, int height)
{
    const double reach = corner_reach * std::max(1, height) / 2;
    return turn_between(from, to) * reach > visible_step_px;
}

void cube::resizeEvent(QResizeEvent*)
{
    surface_container->setGeometry(rect());
}

void cube::initializeGL()
{
    initializeOpenGLFunctions();
    glClearColor(0, 0, 0, 1);
    load_shaders();
    load_texture();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    geometry_engine = new GeometryEngine;
    frame_timer.start(10, this);
}

void cube::load_shaders()
{
    // Without a working program there is nothing to show: the view goes away, the window stays.
    if (!shader_program.addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/files/vshader.glsl")))
        close();
    if (!shader_program.addShaderFromSourceFile(QOpenGLShader::Fragment, QStringLiteral(":/files/fshader.glsl")))
        close();
    if (!shader_program.link())
        close();
    if (!shader_program.bind())
        close();
}

void cube::load_texture()
{
    // Flipped, so that v = 0 is the picture's bottom edge.
    const QImage picture = QImage(QStringLiteral(":/files/cube.png")).mirrored();
    face_texture = new QOpenGLTexture(picture);
    face_texture->setMinificationFilter(QOpenGLTexture::Nearest);
    face_texture->setMagnificationFilter(QOpenGLTexture::Linear);
    face_texture->setWrapMode(QOpenGLTexture::Repeat);
}

void cube::resizeGL(int width, int height)
{
    const float aspect = float(height == 0 ? double(width) : double(width) / double(height));
    projection_matrix.setToIdentity();
    projection_matrix.perspective(45, aspect, 3, 7);
}

void cube::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    face_texture->bind();

    QMatrix4x4 model_view;
    model_view.translate(0, 0, -5);
    model_view.rotate(orientation);
    drawn_orientation = orientation;

    shader_program.setUniformValue("mvp_matrix", projection_matrix * model_view);
    shader_program.setUniformValue("texture", 0);
    geometry_engine->draw(&shader_program);
}
