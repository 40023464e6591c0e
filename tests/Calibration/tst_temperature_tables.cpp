#include <QtTest>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "DynamicTable.h"
#include "Table.h"

namespace {

using Fixed = Table<float, 10ull>;

// Both tables filled with the same points (in the given order).
struct Pair
{
    DynamicTable<double> dynamic;
    Fixed fixed;

    explicit Pair(const std::vector<std::pair<double, double>>& points)
    {
        for (const auto& p : points) {
            dynamic.insert(p.first, p.second);
            fixed.insert(p.first, float(p.second));
        }
    }
};

std::string shrink_output(DynamicTable<double>& table, uint64_t n)
{
    std::ostringstream captured;
    std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
    table.shrink(n);
    std::cout.rdbuf(saved);
    return captured.str();
}

}  // namespace

class tst_temperature_tables : public QObject
{
    Q_OBJECT

private slots:
    void interpolation();
    void inserts();
    void shrinking();
};

void tst_temperature_tables::interpolation()
{
    struct Case
    {
        std::vector<std::pair<double, double>> points;
        double x;
        double value;
    };
    const Case cases[] = {
        {{{10, 1}, {20, 3}}, 25, 4},   // the last segment extended
        {{{10, 1}, {20, 3}}, 0, -1},   // the first segment extended
        {{{10, 1}, {20, 3}}, 20, 3},
        {{{10, 1}, {20, 3}}, 10, 1},
        {{{10, 1}, {20, 3}}, 12.5, 1.5},
        {{{20, 3}, {10, 1}, {30, -2}}, 25, 0.5},
        {{{20, 3}, {10, 1}, {30, -2}}, 40, -7},
        {{{20, 3}, {10, 1}, {30, -2}}, 20, 3},
        {{{15, 7}}, -40, 7},  // one entry: its value everywhere
        {{{15, 7}}, 85, 7},
        {{}, 5, 0},
    };
    for (const Case& c : cases) {
        Pair tables(c.points);
        const QByteArray label = "x = " + QByteArray::number(c.x) + " of " + QByteArray::number(qulonglong(c.points.size())) + " points";
        QVERIFY2(std::fabs(tables.dynamic.interpolate(c.x) - c.value) < 1e-12, label.constData());
        QVERIFY2(std::fabs(tables.dynamic.value_at(c.x) - c.value) < 1e-12, label.constData());
        QVERIFY2(std::fabs(tables.fixed.interpolate(c.x) - float(c.value)) <= 1e-6f * (1 + std::fabs(c.value)), label.constData());
    }
}

void tst_temperature_tables::inserts()
{
    // Ten keys inserted in descending order end up ascending, each with its value.
    Pair tables({});
    for (int k = 9; k >= 0; --k) {
        QVERIFY(tables.dynamic.insert(k * 10.0, k + 0.5));
        QVERIFY(tables.fixed.insert(k * 10.0, float(k + 0.5)));
    }
    QCOMPARE(tables.fixed.count, uint64_t(10));
    for (int k = 0; k < 10; ++k) {
        QCOMPARE(tables.dynamic.keys[k], k * 10.0);
        QCOMPARE(tables.dynamic.values[k], k + 0.5);
        QCOMPARE(tables.fixed.keys[k], k * 10.0);
        QCOMPARE(tables.fixed.values[k], float(k + 0.5));
    }
    // A key already there is refused and changes nothing; so is the eleventh pair.
    QVERIFY(!tables.dynamic.insert(30, 99));
    QVERIFY(!tables.fixed.insert(30, 99));
    QCOMPARE(tables.dynamic.size(), std::size_t(10));
    QCOMPARE(tables.dynamic.values[3], 3.5);
    QCOMPARE(tables.fixed.values[3], 3.5f);
    QVERIFY(!tables.fixed.insert(95, 1));
    QVERIFY(tables.dynamic.insert(95, 1));
    QCOMPARE(tables.fixed.count, uint64_t(10));

    // With a tolerance, a key that close is refused too.
    DynamicTable<double> tolerant(0.5);
    Fixed fixed_tolerant;
    fixed_tolerant.tolerance = 0.5;
    for (double key : {10.0, 10.5, 9.6, 10.6}) {
        const bool expected = key == 10.0 || key == 10.6;
        QCOMPARE(tolerant.insert(key, 1), expected);
        QCOMPARE(fixed_tolerant.insert(key, 1), expected);
    }
}

void tst_temperature_tables::shrinking()
{
    // Ten points or fewer: nothing to remove; the sizes are reported only when verbose.
    DynamicTable<double> small;
    for (int k = 0; k < 10; ++k)
        small.insert(k, k * k);
    const std::vector<double> before = small.keys;
    QCOMPARE(shrink_output(small, 10), std::string());
    QCOMPARE(small.keys, before);
    small.verbose = true;
    QCOMPARE(shrink_output(small, 10), std::string("\nsize before shrinking = 10\nsize after shrinking = 10"));

    // Collinear points: every removal costs nothing, so the lowest key goes each time and the
    // last two stay.
    DynamicTable<double> line;
    for (int k = 1; k <= 5; ++k)
        line.insert(k, 2 * k + 1);
    line.shrink(2);
    QCOMPARE(line.keys, (std::vector<double>{4, 5}));
    QCOMPARE(line.values, (std::vector<double>{9, 11}));

    // A kinked curve keeps its kink and still gives every original point exactly.
    DynamicTable<double> kinked(0.0, true);
    std::vector<std::pair<double, double>> points;
    for (int k = -8; k <= 8; ++k)
        points.emplace_back(k, k < 2 ? 5 - 0.5 * k : 4 + 0.25 * (k - 2));
    for (const auto& p : points)
        kinked.insert(p.first, p.second);
    QCOMPARE(shrink_output(kinked, 3), std::string("\nsize before shrinking = 17\nsize after shrinking = 3"));
    QCOMPARE(kinked.size(), std::size_t(3));
    QVERIFY(std::find(kinked.keys.begin(), kinked.keys.end(), 2.0) != kinked.keys.end());
    for (const auto& p : points)
        QVERIFY(std::fabs(kinked.interpolate(p.first) - p.second) < 1e-12);

    // Measured against the curve held at the call: a smooth curve shrunk to ten points stays
    // close to all of its original points.
    DynamicTable<double> smooth;
    std::vector<std::pair<double, double>> curve;
    for (double t = -10; t <= 60; t += 1)
        curve.emplace_back(t, 0.002 * t * t - 0.05 * t + std::sin(t / 9));
    for (const auto& p : curve)
        smooth.insert(p.first, p.second);
    smooth.shrink(10);
    QCOMPARE(smooth.size(), std::size_t(10));
    double worst = 0;
    for (const auto& p : curve)
        worst = std::max(worst, std::fabs(smooth.interpolate(p.first) - p.second));
    QVERIFY2(worst < 0.15, qPrintable(QString::number(worst)));
}

QTEST_APPLESS_MAIN(tst_temperature_tables)
#include "tst_temperature_tables.moc"
