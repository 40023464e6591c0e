#include "Triad.h"

#include <cmath>
#include <iomanip>
#include <sstream>

// The calibration library is plain standard C++: it must build with no Qt include path, so
// that the calibration worker threads and the library's tests never pull Qt in.
#if defined(__has_include)
#if __has_include(<QtCore/qglobal.h>) || __has_include(<qglobal.h>)
#error "the calibration library must build without the Qt include path"
#endif
#endif

double norm(const Triad& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

std::string to_text(const Triad& a, const std::string& label, bool brackets)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(10);
    if (!label.empty())
        out << label << '\n';
    if (brackets)
        out << '[';
    out << a.x << ", " << a.y << ", " << a.z;
    if (brackets)
        out << ']';
    return out.str();
}

double vector_angle(const Triad& u, const Triad& v)
{
    const double c = std::fabs(dot(u, v)) / (norm(u) * norm(v));
    return std::acos(c > 1 ? 1.0 : c);
}
