/*
 * Supplies the relative-rotation products, the cross-product matrix and the log text of 3 x 3
 * matrices.
 */
#include "Matrix3.h"

#include <iomanip>
#include <sstream>

Matrix3 transpose_product(const Matrix3& A, const Matrix3& B)
{
    Matrix3 p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p(i, j) = A(0, i) * B(0, j) + A(1, i) * B(1, j) + A(2, i) * B(2, j);
    return p;
}

Matrix3 product_transpose(const Matrix3& A, const Matrix3& B)
{
    Matrix3 p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p(i, j) = A(i, 0) * B(j, 0) + A(i, 1) * B(j, 1) + A(i, 2) * B(j, 2);
    return p;
}

Matrix3 skew(const Triad& v)
{
    // The diagonal is not assigned below, so a default-constructed Matrix3 has to be zero.
    Matrix3 s;
    s(0, 1) = -v.z;
    s(0, 2) = v.y;
    s(1, 0) = v.z;
    s(1, 2) = -v.x;
    s(2, 0) = -v.y;
    s(2, 1) = v.x;
    return s;
}

std::string to_text(const Matrix3& A, const std::string& label, bool brackets)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(10);
    if (!label.empty())
        out << label << '\n';
    if (brackets)
        out << '[';
    for (int i = 0; i < 3; ++i) {
        out << A(i, 0) << ", " << A(i, 1) << ", " << A(i, 2);
        if (brackets)
            out << (i < 2 ? "; ...\n" : "]");
    }
    return out.str();
}
