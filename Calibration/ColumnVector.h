#pragma once

// N doubles, zero at construction: the parameter vectors of the gyroscope model (N = 12, 21).
template <int N>
class ColumnVector
{
public:
    static constexpr int size = N;

    double& operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }

private:
    double v[N] = {};
};
