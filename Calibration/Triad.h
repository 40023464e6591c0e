#pragma once

#include <string>

// Three doubles: a sample of an accelerometer, gyroscope or magnetometer triad, a position,
// a velocity, a rotation vector, or Euler angles (roll, pitch, yaw).
struct Triad
{
    double x = 0;
    double y = 0;
    double z = 0;

    Triad() = default;
    Triad(double x, double y, double z) : x(x), y(y), z(z) {}

    Triad& operator+=(const Triad& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
};

inline Triad operator+(const Triad& a, const Triad& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Triad operator-(const Triad& a, const Triad& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Triad operator*(const Triad& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}

inline double dot(const Triad& a, const Triad& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Triad cross(const Triad& a, const Triad& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double norm(const Triad& a);

// Axis a (0, 1, 2 for x, y, z) of a triad.
inline double component(const Triad& v, int a)
{
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

inline double& component(Triad& v, int a)
{
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

// The unsigned angle between the lines of u and v, acos(|u . v| / (|u| |v|)), in [0, pi/2];
// the cosine is kept at most 1, so parallel vectors give 0 rather than a rounding NaN.
double vector_angle(const Triad& u, const Triad& v);

// Log text: the label and a line end when the label is not empty, then x, y, z in fixed
// notation with 10 decimals, inside "[" "]" when brackets are asked for.
std::string to_text(const Triad& a, const std::string& label = std::string(), bool brackets = true);
