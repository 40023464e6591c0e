#pragma once

#include <cmath>
#include <utility>

#include "singulat_mat_exception.h"

// N x N doubles stored row by row, zero at construction. The library uses N = 2, 3, 4, 9, 12
// and 21; the 3 x 3 member is the direction-cosine-matrix type Matrix3. Element (i, j) is row
// i, column j.
template <int N>
class SquareMatrix
{
public:
    static constexpr int size = N;

    SquareMatrix() = default;

    static SquareMatrix identity()
    {
        SquareMatrix m;
        for (int i = 0; i < N; ++i)
            m.a[i][i] = 1;
        return m;
    }

    double& operator()(int i, int j) { return a[i][j]; }
    double operator()(int i, int j) const { return a[i][j]; }
    double* operator[](int i) { return a[i]; }
    const double* operator[](int i) const { return a[i]; }

    SquareMatrix transposed() const
    {
        SquareMatrix t;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                t.a[j][i] = a[i][j];
        return t;
    }

    // Gauss-Jordan with the largest non-zero pivot of each column (the first of equal
    // magnitudes). Only an exactly zero pivot counts as singular: no scaling, no tolerance,
    // so a NaN pivot goes through and spreads NaN into the result.
    SquareMatrix inverse() const
    {
        SquareMatrix result;
        if (!eliminate(result))
            throw singulat_mat_exception();
        return result;
    }

    // The same; on a zero pivot ok is false and the result is what was reduced so far.
    SquareMatrix inverse(bool& ok) const
    {
        SquareMatrix result;
        ok = eliminate(result);
        return result;
    }

    friend bool operator==(const SquareMatrix& l, const SquareMatrix& r)
    {
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                if (!(l.a[i][j] == r.a[i][j]))
                    return false;
        return true;
    }

private:
    // Works on a copy, so the matrix itself is never left half reduced, also not on failure.
    bool eliminate(SquareMatrix& result) const
    {
        SquareMatrix w = *this;
        result = identity();
        for (int i = 0; i < N; ++i) {
            int pivot = i;
            double best = -1;
            for (int j = i; j < N; ++j) {
                const double magnitude = std::fabs(w.a[j][i]);
                if (magnitude != 0 && magnitude > best) {
                    best = magnitude;
                    pivot = j;
                }
            }
            if (w.a[pivot][i] == 0)
                return false;
            if (pivot != i) {
                for (int c = 0; c < N; ++c) {
                    std::swap(w.a[i][c], w.a[pivot][c]);
                    std::swap(result.a[i][c], result.a[pivot][c]);
                }
            }
            const double p = w.a[i][i];
            for (int c = 0; c < N; ++c) {
                w.a[i][c] /= p;
                result.a[i][c] /= p;
            }
            for (int k = 0; k < N; ++k) {
                if (k == i)
                    continue;
                const double f = w.a[k][i];
                for (int c = 0; c < N; ++c) {
                    w.a[k][c] -= f * w.a[i][c];
                    result.a[k][c] -= f * result.a[i][c];
                }
            }
        }
        return true;
    }

    double a[N][N] = {};
};

template <int N>
SquareMatrix<N> operator*(const SquareMatrix<N>& l, const SquareMatrix<N>& r)
{
    SquareMatrix<N> p;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            double s = 0;
            for (int k = 0; k < N; ++k)
                s += l(i, k) * r(k, j);
            p(i, j) = s;
        }
    return p;
}
