#include "QHadamard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The four-point terms are evaluated exactly as written, operation by operation: this file is
// compiled without floating-point contraction (see link/CMakeLists.txt), so every term equals
// the plain formula's to the last bit on every instruction set and only the order in which
// the squares are added differs.

namespace {

// k indexes per block, and the doubles of the integrated series that one group of cluster
// sizes may keep in use per block: half a megabyte, well inside a core's second-level cache.
constexpr qint64 block_length = 2048;
constexpr qint64 cache_doubles = 65536;

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TRELMO_X86_DISPATCH 1
#endif

// Sum over k in [0, count) of (p3[k] - 3 p2[k] + 3 p1[k] - p0[k])^2, sixteen lanes at a time.
// Vector extensions keep the arithmetic element-wise, so the result is the same on every
// instruction set the caller is compiled for.
typedef double lanes8 __attribute__((vector_size(64)));

inline __attribute__((always_inline)) double four_point_sum(const double* p0, const double* p1, const double* p2,
                                                            const double* p3, qint64 count)
{
    lanes8 acc0 = {0, 0, 0, 0, 0, 0, 0, 0};
    lanes8 acc1 = acc0;
    qint64 k = 0;
    for (; k + 16 <= count; k += 16) {
        lanes8 a0, a1, a2, a3, b0, b1, b2, b3;
        std::memcpy(&a0, p0 + k, sizeof a0);
        std::memcpy(&a1, p1 + k, sizeof a1);
        std::memcpy(&a2, p2 + k, sizeof a2);
        std::memcpy(&a3, p3 + k, sizeof a3);
        std::memcpy(&b0, p0 + k + 8, sizeof b0);
        std::memcpy(&b1, p1 + k + 8, sizeof b1);
        std::memcpy(&b2, p2 + k + 8, sizeof b2);
        std::memcpy(&b3, p3 + k + 8, sizeof b3);
        const lanes8 t = a3 - 3.0 * a2 + 3.0 * a1 - a0;
        const lanes8 u = b3 - 3.0 * b2 + 3.0 * b1 - b0;
        acc0 += t * t;
        acc1 += u * u;
    }
    double s = 0;
    for (; k < count; ++k) {
        const double t = p3[k] - 3.0 * p2[k] + 3.0 * p1[k] - p0[k];
        s += t * t;
    }
    const lanes8 acc = acc0 + acc1;
    for (int i = 0; i < 8; ++i)
        s += acc[i];
    return s;
}

double span_sum_generic(const double* c, qint64 k0, qint64 count, qint64 m)
{
    const double* p0 = c + k0;
    return four_point_sum(p0, p0 + m, p0 + 2 * m, p0 + 3 * m, count);
}

#ifdef TRELMO_X86_DISPATCH
__attribute__((target("avx2"))) double span_sum_avx2(const double* c, qint64 k0, qint64 count, qint64 m)
{
    const double* p0 = c + k0;
    return four_point_sum(p0, p0 + m, p0 + 2 * m, p0 + 3 * m, count);
}

__attribute__((target("avx512f"))) double span_sum_avx512(const double* c, qint64 k0, qint64 count, qint64 m)
{
    const double* p0 = c + k0;
    return four_point_sum(p0, p0 + m, p0 + 2 * m, p0 + 3 * m, count);
}
#endif

using SpanSum = double (*)(const double*, qint64, qint64, qint64);

SpanSum best_span_sum()
{
#ifdef TRELMO_X86_DISPATCH
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return span_sum_avx512;
    if (__builtin_cpu_supports("avx2"))
        return span_sum_avx2;
#endif
    return span_sum_generic;
}

// Doubles of the integrated series one block touches for the sizes m_first..m_last: one
// stretch when the four points of a term lie close together, else four windows that widen
// with the spread of the sizes.
qint64 group_footprint(qint64 m_first, qint64 m_last)
{
    const qint64 spread = m_last - m_first;
    return std::min(block_length + 3 * m_last, 4 * block_length + 6 * spread);
}

}  // namespace

QHadamard::QHadamard()
    : QThread(nullptr)
{
}

QHadamard::QHadamard(const QList<double>& x, double rate, double unit_scale)
    : QThread(nullptr)
    , data(x)
    , sample_rate(rate)
    , scale(unit_scale)
{
}

QHadamard::QHadamard(const QHadamard& other)
    : QThread(nullptr)
    , data(other.data)
    , sample_rate(other.sample_rate)
    , scale(other.scale)
{
}

QHadamard& QHadamard::operator=(const QHadamard& other)
{
    if (this != &other) {
        wait();
        clear_results();
        data = other.data;
        sample_rate = other.sample_rate;
        scale = other.scale;
    }
    return *this;
}

QHadamard::~QHadamard()
{
    requestInterruption();
    wait();
}

void QHadamard::clear_results()
{
    sigma.clear();
    tau.clear();
    random_walk = 0;
    bias_instability = 0;
}

QList<double> QHadamard::logspace(double first, double last, int count)
{
    QList<double> v;
    if (count <= 0)
        return v;
    v.reserve(count);
    if (count == 1) {
        v.append(first);
        return v;
    }
    const double a = std::log(first);
    const double span = std::log(last) - a;
    for (int i = 0; i < count; ++i)
        v.append(std::exp(a + i * span / (count - 1)));
    return v;
}

QList<qint64> QHadamard::cluster_sizes(qint64 n, int points)
{
    QList<qint64> sizes;
    if (n / 2 < 1)  // no largest size: ln 0
        return sizes;
    const double h = std::log(double(n / 2));
    const int e = int(std::floor(h / 0.6931471805599453));
    const double top = std::pow(10.0, std::log(std::pow(2.0, e)) / 2.302585092994046);
    for (double v : logspace(1, top, points)) {
        const qint64 m = qint64(std::ceil(v));
        if (sizes.isEmpty() || m > sizes.last())
            sizes.append(m);
    }
    return sizes;
}

void QHadamard::compute(const QList<double>& x, double rate, int points)
{
    sigma.clear();
    tau.clear();
    const qint64 n = x.size();
    if (n < 4 || !(rate > 0) || !std::isfinite(rate))
        return;
    const QList<qint64> sizes = cluster_sizes(n, points);
    const qint64 size_count = sizes.size();

    // Integrated series, from the first sample on.
    std::vector<double> c(size_t(n), 0.0);
    const double* in = x.constData();
    c[0] = in[0] / rate;
    for (qint64 i = 1; i < n; ++i)
        c[size_t(i)] = in[i] / rate + c[size_t(i - 1)];

    // Only the sizes with 3m < n give a point; they come first, the list being increasing.
    qint64 usable = 0;
    while (usable < size_count && 3 * sizes[usable] < n)
        ++usable;
    std::vector<double> sums(size_t(usable), 0.0);

    const SpanSum span_sum = best_span_sum();
    int reported = -1;
    auto report = [this, &reported, size_count](double j) {
        const int value = int((100 * qint64(j)) / size_count);
        if (value > reported) {
            reported = value;
            emit progress(value);
        }
    };

    // Neighbouring cluster sizes read overlapping stretches of the series, so a group of them
    // shares one pass through it, block by block, while the block is in cache.
    qint64 first = 0;
    while (first < usable) {
        qint64 last = first;
        while (last + 1 < usable && group_footprint(sizes[first], sizes[last + 1]) <= cache_doubles)
            ++last;
        const qint64 terms_first = n - 3 * sizes[first];
        for (qint64 k0 = 0; k0 < terms_first; k0 += block_length) {
            if (isInterruptionRequested())
                return;
            for (qint64 j = first; j <= last; ++j) {
                const qint64 terms = n - 3 * sizes[j];
                if (k0 >= terms)
                    break;
                sums[size_t(j)] += span_sum(c.data(), k0, std::min(block_length, terms - k0), sizes[j]);
            }
            // Within a long group, progress moves with the block position.
            report(double(first) + double(last - first) * double(k0) / double(terms_first));
        }
        for (qint64 j = first; j <= last; ++j)
            report(double(j));
        first = last + 1;
    }

    sigma.reserve(usable);
    tau.reserve(usable);
    for (qint64 j = 0; j < usable; ++j) {
        const qint64 m = sizes[j];
        const double t = double(m) / rate;
        sigma.append(std::sqrt(sums[size_t(j)] / (6 * (t * t) * double(n - 3 * m))));
        tau.append(t);
    }
    for (qint64 j = usable; j < size_count; ++j)
        report(double(j));
}

void QHadamard::run()
{
    compute(data, sample_rate, 1000);
    if (isInterruptionRequested())
        return;
    // The deviation is linear in the values: scaling the curve scales the column, without a
    // scaled copy of it.
    if (scale != 1) {
        for (double& s : sigma)
            s *= scale;
    }
    for (qsizetype i = 0; i < tau.size(); ++i) {
        if (tau[i] > 1.0) {
            random_walk = sigma[i];
            break;
        }
    }
    if (!sigma.isEmpty()) {
        const qsizetype k = qsizetype(0.9 * double(sigma.size()));
        bias_instability = k == 0 ? sigma[0] : *std::min_element(sigma.cbegin(), sigma.cbegin() + k);
    }
    emit Processed(sigma, tau, random_walk, bias_instability);
}
