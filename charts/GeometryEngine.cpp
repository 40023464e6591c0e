#include "GeometryEngine.h"

#include <QOpenGLShaderProgram>

#include <cstddef>

namespace {

// Five floats per vertex: position x, y, z, then texture u, v.
struct Vertex
{
    float x, y, z;
    float u, v;
};
static_assert(sizeof(Vertex) == 20, "the shaders read 20-byte vertices");

// Faces front (z = +1), right, back, left, bottom, top. The texture holds 3 x 2 tiles;
// 0.33 and 0.66 are the tile edges as the picture has always been cut (not exact thirds).
const Vertex vertices[] = {
    {-1.0f, -1.0f, 1.0f, 0.0f, 0.0f},   {1.0f, -1.0f, 1.0f, 0.33f, 0.0f},
    {-1.0f, 1.0f, 1.0f, 0.0f, 0.5f},    {1.0f, 1.0f, 1.0f, 0.33f, 0.5f},

    {1.0f, -1.0f, 1.0f, 0.0f, 0.5f},    {1.0f, -1.0f, -1.0f, 0.33f, 0.5f},
    {1.0f, 1.0f, 1.0f, 0.0f, 1.0f},     {1.0f, 1.0f, -1.0f, 0.33f, 1.0f},

    {1.0f, -1.0f, -1.0f, 0.66f, 0.5f},  {-1.0f, -1.0f, -1.0f, 1.0f, 0.5f},
    {1.0f, 1.0f, -1.0f, 0.66f, 1.0f},   {-1.0f, 1.0f, -1.0f, 1.0f, 1.0f},

    {-1.0f, -1.0f, -1.0f, 0.66f, 0.0f}, {-1.0f, -1.0f, 1.0f, 1.0f, 0.0f},
    {-1.0f, 1.0f, -1.0f, 0.66f, 0.5f},  {-1.0f, 1.0f, 1.0f, 1.0f, 0.5f},

    {-1.0f, -1.0f, -1.0f, 0.33f, 0.0f}, {1.0f, -1.0f, -1.0f, 0.66f, 0.0f},
    {-1.0f, -1.0f, 1.0f, 0.33f, 0.5f},  {1.0f, -1.0f, 1.0f, 0.66f, 0.5f},

    {-1.0f, 1.0f, 1.0f, 0.33f, 0.5f},   {1.0f, 1.0f, 1.0f, 0.66f, 0.5f},
    {-1.0f, 1.0f, -1.0f, 0.33f, 1.0f},  {1.0f, 1.0f, -1.0f, 0.66f, 1.0f},
};

// Each face's four vertices in order; a face's last index and the next face's first are
// repeated, so the degenerate triangles between them draw nothing.
const unsigned short indices[] = {
    0,  1,  2,  3,  3,  4,  4,  5,  6,  7,  7,  8,  8,  9,  10, 11, 11,
    12, 12, 13, 14, 15, 15, 16, 16, 17, 18, 19, 19, 20, 20, 21, 22, 23,
};
constexpr int index_count = int(sizeof indices / sizeof indices[0]);

} // namespace

GeometryEngine::GeometryEngine()
    : vertex_buffer(QOpenGLBuffer::VertexBuffer)
    , index_buffer(QOpenGLBuffer::IndexBuffer)
{
    initializeOpenGLFunctions();
    vertex_buffer.create();
    index_buffer.create();
    upload_geometry();
}

GeometryEngine::~GeometryEngine()
{
    vertex_buffer.destroy();
    index_buffer.destroy();
}

void GeometryEngine::upload_geometry()
{
    vertex_buffer.bind();
    vertex_buffer.allocate(vertices, int(sizeof vertices));
    index_buffer.bind();
    index_buffer.allocate(indices, int(sizeof indices));
}

void GeometryEngine::draw(QOpenGLShaderProgram* program)
{
    vertex_buffer.bind();
    index_buffer.bind();

    const int position = program->attributeLocation("a_position");
    program->enableAttributeArray(position);
    program->setAttributeBuffer(position, GL_FLOAT, int(offsetof(Vertex, x)), 3, int(sizeof(Vertex)));

    const int texcoord = program->attributeLocation("a_texcoord");
    program->enableAttributeArray(texcoord);
    program->setAttributeBuffer(texcoord, GL_FLOAT, int(offsetof(Vertex, u)), 2, int(sizeof(Vertex)));

    glDrawElements(GL_TRIANGLE_STRIP, index_count, GL_UNSIGNED_SHORT, nullptr);
}
