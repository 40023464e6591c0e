#include "cube.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QStringList>

cube::cube(QWidget* parent)
    : QOpenGLWidget(parent)
{
}

cube::~cube() = default;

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
