#pragma once

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>

class QOpenGLShaderProgram;

// The cube of the 3-D view in two buffer objects: 24 vertices (six faces of four, each face with
// its own texture coordinates) and the 34 indices of one triangle strip. Every operation needs the
// 3-D view's context current.
class GeometryEngine : protected QOpenGLFunctions
{
public:
    GeometryEngine();
    virtual ~GeometryEngine();

    // One indexed draw with the program's a_position and a_texcoord attributes.
    void draw(QOpenGLShaderProgram* program);

private:
    void upload_geometry();

    QOpenGLBuffer vertex_buffer;
    QOpenGLBuffer index_buffer;
};
