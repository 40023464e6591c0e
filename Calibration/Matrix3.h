#pragma once

#include <string>

#include "SquareMatrix.h"
#include "Triad.h"

// The library's 3 x 3 matrix and direction cosine matrix (row-major, element (i, j) row i).
using Matrix3 = SquareMatrix<3>;

inline Triad operator*(const Matrix3& A, const Triad& v)
{
    return {A(0, 0) * v.x + A(0, 1) * v.y + A(0, 2) * v.z, A(1, 0) * v.x + A(1, 1) * v.y + A(1, 2) * v.z,
            A(2, 0) * v.x + A(2, 1) * v.y + A(2, 2) * v.z};
}

// A^T v.
inline Triad transpose_times(const Matrix3& A, const Triad& v)
{
    return {A(0, 0) * v.x + A(1, 0) * v.y + A(2, 0) * v.z, A(0, 1) * v.x + A(1, 1) * v.y + A(2, 1) * v.z,
            A(0, 2) * v.x + A(1, 2) * v.y + A(2, 2) * v.z};
}

// A^T B and A B^T: relative rotations.
Matrix3 transpose_product(const Matrix3& A, const Matrix3& B);
Matrix3 product_transpose(const Matrix3& A, const Matrix3& B);

// skew(v) w = cross(v, w).
Matrix3 skew(const Triad& v);

// Log text: the label and a line end when the label is not empty, then the rows, each as
// a, b, c in fixed notation with 10 decimals; with brackets "[" row "; ...\n" row "; ...\n"
// row "]", without them the rows back to back.
std::string to_text(const Matrix3& A, const std::string& label = std::string(), bool brackets = true);

// Copies a block of a 3 x 3 matrix into a larger one (the 21 x 21 normal equations of the
// gyroscope model): rows x cols entries from (src_row, src_col) of src, or of src transposed,
// to (dst_row, dst_col) of dst. rows = 0 means 3 - src_row, cols = 0 means 3 - src_col.
template <int N>
void set_block(SquareMatrix<N>& dst, const Matrix3& src, int dst_row, int dst_col, int src_row, int src_col,
               int rows = 0, int cols = 0, bool transposed = false)
{
    if (rows == 0)
        rows = 3 - src_row;
    if (cols == 0)
        cols = 3 - src_col;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            dst(dst_row + r, dst_col + c) = transposed ? src(src_col + c, src_row + r) : src(src_row + r, src_col + c);
}
