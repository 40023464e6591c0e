#pragma once

#include <cstddef>
#include <cstdint>

#include "Matrix3.h"
#include "SquareMatrix.h"
#include "Triad.h"

// Streaming hard- and soft-iron fit of one magnetometer: samples come one at a time, jumps are
// dropped, the quadric through the samples is solved after every sample, and a solution is
// published only once the centre and matrix norms have settled. corrected = matrix (raw -
// centre) then has the desired norm.
class EllipsoidFitter
{
public:
    explicit EllipsoidFitter(bool upper_triangular = false);

    void reset();
    // `context` is kept in a history of its own and never read.
    void add_sample(const Triad& context, const Triad& sample);
    void accumulate(const Triad& sample);
    bool solve();

    SquareMatrix<9> N;
    SquareMatrix<9> averaged_N;
    double r[9] = {};
    double averaged_r[9] = {};
    Triad centre;
    Triad published_centre;
    Matrix3 matrix = Matrix3::identity();
    Matrix3 published_matrix = Matrix3::identity();
    Matrix3 alignment = Matrix3::identity();
    bool started = false;
    Triad sample_history[8];
    Triad context_history[8];
    std::size_t sample_newest = 0;
    std::size_t sample_entries = 0;
    uint64_t accepted_count = 0;
    double total_norm = 0;
    double desired_norm = 1.0;
    bool variant = false;
    float centre_norm_history[32] = {};
    float matrix_norm_history[32] = {};
    std::size_t history_newest = 0;
    std::size_t history_entries = 0;
    float centre_spread_limit = 0.05f;
    float matrix_spread_limit = 0.05f;
    float centre_norm_limit = 10.0f;
    float matrix_norm_limit = 5.0f;
    uint64_t check_period = 10;
    bool converged = false;
    uint64_t dropped_count = 0;
};
