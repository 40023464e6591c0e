#pragma once

#include <cmath>

#include "SquareMatrix.h"

// Classical Gram-Schmidt on the columns of A, each projection taken against the input column.
// Rank-deficient input divides by zero; nothing checks for it.
namespace gram_schmidt_detail {

template <int N>
double column_dot(const SquareMatrix<N>& p, int i, const SquareMatrix<N>& q, int j)
{
    double s = 0;
    for (int r = 0; r < N; ++r)
        s += p(r, i) * q(r, j);
    return s;
}

// Orthonormal q_j for the columns of A taken in `order`, each against the ones before it.
template <int N>
void orthonormalise(const SquareMatrix<N>& A, const int (&order)[N], SquareMatrix<N>& Q)
{
    for (int n = 0; n < N; ++n) {
        const int j = order[n];
        double u[N];
        for (int r = 0; r < N; ++r)
            u[r] = A(r, j);
        for (int m = 0; m < n; ++m) {
            const int k = order[m];
            const double projection = column_dot(A, j, Q, k);
            for (int r = 0; r < N; ++r)
                u[r] -= projection * Q(r, k);
        }
        double length = 0;
        for (int r = 0; r < N; ++r)
            length += u[r] * u[r];
        length = std::sqrt(length);
        for (int r = 0; r < N; ++r)
            Q(r, j) = u[r] / length;
    }
}

}  // namespace gram_schmidt_detail

// A = Q R with R upper triangular (columns taken first to last). Used for N = 3 and 4.
template <int N>
void qr_decompose(const SquareMatrix<N>& A, SquareMatrix<N>& Q, SquareMatrix<N>& R)
{
    int order[N];
    for (int j = 0; j < N; ++j)
        order[j] = j;
    Q = SquareMatrix<N>();
    gram_schmidt_detail::orthonormalise(A, order, Q);
    R = SquareMatrix<N>();
    for (int k = 0; k < N; ++k)
        for (int j = k; j < N; ++j)
            R(k, j) = gram_schmidt_detail::column_dot(Q, k, A, j);
}

// A = Q L with L lower triangular (columns taken last to first). Used for N = 2 and 3.
template <int N>
void ql_decompose(const SquareMatrix<N>& A, SquareMatrix<N>& Q, SquareMatrix<N>& L)
{
    int order[N];
    for (int j = 0; j < N; ++j)
        order[j] = N - 1 - j;
    Q = SquareMatrix<N>();
    gram_schmidt_detail::orthonormalise(A, order, Q);
    L = SquareMatrix<N>();
    for (int k = 0; k < N; ++k)
        for (int j = 0; j <= k; ++j)
            L(k, j) = gram_schmidt_detail::column_dot(Q, k, A, j);
}
