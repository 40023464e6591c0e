#include "LineStore.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// x to column numbers, as the chart maps x to pixels: left + (x - x_min) * width / span.
class ColumnMap
{
public:
    explicit ColumnMap(const LineStore::Columns& c)
        : log(c.log_x)
        , origin(c.log_x ? std::log10(c.x_min) : c.x_min)
        , left(c.left)
        , per_pixel(c.per_pixel)
    {
        const double span = (c.log_x ? std::log10(c.x_max) : c.x_max) - origin;
        scale = c.width / span;
        valid = std::isfinite(origin) && std::isfinite(span) && span > 0 && c.width > 0 && c.per_pixel > 0;
        lowest = std::floor(c.left * c.per_pixel);
        highest = std::ceil((c.left + c.width) * c.per_pixel) - 1;
    }

    // The column of x; NaN for an x no column holds.
    double column(double x) const
    {
        const double value = log ? std::log10(x) : x;
        return std::floor((left + (value - origin) * scale) * per_pixel);
    }

    // Where x lies across the columns, in columns.
    double position(double x) const
    {
        const double value = log ? std::log10(x) : x;
        return (left + (value - origin) * scale) * per_pixel;
    }

    bool valid = false;
    double lowest = 0;   // the column of the plot's left edge
    double highest = 0;  // the column of its right edge

private:
    bool log;
    double origin;
    double left;
    double per_pixel;
    double scale = 0;
};

// Where a point lies against the plot's columns: left of them, in one, right of them.
enum class Side { left, inside, right };

// Appends points[from..to) in point order: all of them when there are at most four, else the
// first, the lowest, the highest and the last.
void append_m4(QList<QPointF>& out, const QList<QPointF>& points, qsizetype from, qsizetype to, qsizetype min_at,
               qsizetype max_at)
{
    if (to - from <= 4) {
        out.append(points.cbegin() + from, points.cbegin() + to);
        return;
    }
    std::array<qsizetype, 4> picked{from, min_at, max_at, to - 1};
    std::sort(picked.begin(), picked.end());
    qsizetype previous = -1;
    for (const qsizetype i : picked) {
        if (i >= from && i != previous)
            out.append(points[i]);
        previous = i;
    }
}

// Drops the points of `out` between the first and the last that lie within `tolerance`
// (in columns) of the line joining the kept points around them, so that the line drawn without
// them strays from none of them by more than that. Each dropped point narrows the directions a
// chord from the last kept point may take to those passing within the tolerance of it; a point
// stays when the chord to the one after it leaves them, or ends short of a dropped point.
void simplify(QList<QPointF>& out, const ColumnMap& map, double y_per_column, double tolerance)
{
    const qsizetype n = out.size();
    if (n < 3)
        return;
    const auto place = [&](const QPointF& p) { return QPointF(map.position(p.x()), p.y() * y_per_column); };
    const auto cross = [](const QPointF& a, const QPointF& b) { return a.x() * b.y() - a.y() * b.x(); };
    const double square_tolerance = tolerance * tolerance;
    QPointF anchor = place(out[0]);
    QPointF next = place(out[1]);
    // The directions open to the chord, from `right` counter-clockwise to `left`, once narrowed.
    bool narrowed = false;
    QPointF right;
    QPointF left;
    double reach = 0;  // the squared distance of the farthest dropped point from the anchor
    qsizetype kept = 1;
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const QPointF here = next;
        next = place(out[i + 1]);
        const QPointF offset = here - anchor;
        const double distance = offset.x() * offset.x() + offset.y() * offset.y();
        bool now_narrowed = narrowed;
        QPointF now_right = right;
        QPointF now_left = left;
        // A point without a place (a NaN) breaks the line: it and its neighbours stay.
        const auto placed = [](const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
        bool drop = placed(anchor) && placed(here) && placed(next);
        if (drop && distance > square_tolerance) {
            // The two directions that pass the point at exactly the tolerance.
            const double along = std::sqrt(distance - square_tolerance);
            const QPointF normal(-offset.y(), offset.x());
            const QPointF to_right = offset * along - normal * tolerance;
            const QPointF to_left = offset * along + normal * tolerance;
            if (!now_narrowed) {
                now_right = to_right;
                now_left = to_left;
                now_narrowed = true;
            } else {
                if (cross(now_right, to_right) > 0)
                    now_right = to_right;
                if (cross(now_left, to_left) < 0)
                    now_left = to_left;
                drop = cross(now_right, now_left) >= 0;
            }
        }
        if (drop && now_narrowed) {
            const QPointF chord = next - anchor;
            const double length = chord.x() * chord.x() + chord.y() * chord.y();
            drop = length >= std::max(reach, distance) && cross(now_right, chord) >= 0 && cross(chord, now_left) >= 0;
        }
        if (drop) {
            narrowed = now_narrowed;
            right = now_right;
            left = now_left;
            reach = std::max(reach, distance);
        } else {
            out[kept++] = out[i];
            anchor = here;
            narrowed = false;
            reach = 0;
        }
    }
    out[kept++] = out[n - 1];
    out.resize(kept);
}

} // namespace

void LineStore::Extremes::take(qint64 at, double y)
{
    // Strict comparisons keep the earliest of equal values; NaN is never an extreme.
    if (std::isnan(y))
        return;
    if (min_at < 0 || y < min_y) {
        min_y = y;
        min_at = at;
    }
    if (max_at < 0 || y > max_y) {
        max_y = y;
        max_at = at;
    }
}

void LineStore::Extremes::merge(const Extremes& other)
{
    if (other.min_at >= 0 && (min_at < 0 || other.min_y < min_y)) {
        min_y = other.min_y;
        min_at = other.min_at;
    }
    if (other.max_at >= 0 && (max_at < 0 || other.max_y > max_y)) {
        max_y = other.max_y;
        max_at = other.max_at;
    }
}

qsizetype LineStore::disorder(const QList<QPointF>& points, qsizetype from, qsizetype to)
{
    // A NaN x is in order with nothing.
    qsizetype count = 0;
    for (qsizetype i = std::max<qsizetype>(from, 1); i < to; ++i) {
        if (!(points[i].x() >= points[i - 1].x()))
            ++count;
    }
    return count;
}

void LineStore::assign(const QList<QPointF>& points)
{
    all = points;
    first = 0;
    descents = disorder(all, 0, all.size());
    rebuild_levels();
}

void LineStore::append(const QList<QPointF>& points)
{
    if (points.isEmpty())
        return;
    const qsizetype from = all.size();
    all.append(points);
    descents += disorder(all, from, all.size());
    for (qsizetype i = from; i < all.size(); ++i)
        add_to_levels(first + i, all.at(i).y());
    add_top_levels();
}

void LineStore::trim(double window)
{
    if (all.isEmpty())
        return;
    const double last = all.constLast().x();
    qsizetype old = 0;
    while (old < all.size() - 1 && last - all.at(old).x() > window)
        ++old;
    drop_front(old);
}

void LineStore::drop_front(qsizetype count)
{
    count = std::min(count, all.size());
    if (count <= 0)
        return;
    // The pairs that leave, and the one between the last leaving point and the new first.
    descents -= disorder(all, 0, std::min(count + 1, all.size()));
    all.remove(0, count);
    first += count;
    if (all.isEmpty()) {
        clear();
        return;
    }
    for (Level& level : levels) {
        const int shift = block_shift + int(&level - levels.data());
        while (!level.blocks.empty() && ((level.first_block + 1) << shift) <= first) {
            level.blocks.pop_front();
            ++level.first_block;
        }
    }
    // A block larger than the line can never lie whole inside a query.
    while (levels.size() > 1 && (qint64(1) << (block_shift + int(levels.size()) - 1)) > all.size())
        levels.pop_back();
}

void LineStore::clear()
{
    all = QList<QPointF>();
    first = 0;
    descents = 0;
    levels.clear();
}

void LineStore::scale_y(double factor)
{
    for (QPointF& point : all)
        point.setY(point.y() * factor);
    rebuild_levels();
}

void LineStore::add_to_levels(qint64 at, double y)
{
    if (levels.empty())
        levels.emplace_back();
    for (std::size_t l = 0; l < levels.size(); ++l) {
        Level& level = levels[l];
        const qint64 block = at >> (block_shift + int(l));
        if (level.blocks.empty()) {
            level.first_block = block;
            level.blocks.emplace_back();
        } else if (level.first_block + qint64(level.blocks.size()) <= block) {
            level.blocks.emplace_back();
        }
        level.blocks.back().take(at, y);
    }
}

void LineStore::add_top_levels()
{
    // A level above the top one once the top one holds two blocks: the query takes the largest
    // block that fits.
    while (!levels.empty() && levels.back().blocks.size() > 1 &&
           (qint64(1) << (block_shift + int(levels.size()))) <= all.size()) {
        Level above;
        const Level& below = levels.back();
        above.first_block = below.first_block >> 1;
        for (std::size_t i = 0; i < below.blocks.size(); ++i) {
            const qint64 parent = (below.first_block + qint64(i)) >> 1;
            if (above.blocks.empty() || above.first_block + qint64(above.blocks.size()) <= parent)
                above.blocks.emplace_back();
            above.blocks.back().merge(below.blocks[i]);
        }
        levels.push_back(std::move(above));
    }
}

void LineStore::rebuild_levels()
{
    levels.clear();
    if (all.isEmpty())
        return;
    Level bottom;
    bottom.first_block = first >> block_shift;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const qint64 at = first + i;
        if (bottom.blocks.empty() || bottom.first_block + qint64(bottom.blocks.size()) <= (at >> block_shift))
            bottom.blocks.emplace_back();
        // Read only: the list is often shared with the caller's, and a write access would copy it.
        bottom.blocks.back().take(at, all.at(i).y());
    }
    levels.push_back(std::move(bottom));
    add_top_levels();
}

LineStore::Extremes LineStore::extremes_between(qint64 from, qint64 to) const
{
    Extremes result;
    qint64 number = from;
    while (number < to) {
        // The largest whole block that starts here and ends by `to`.
        int level = -1;
        if ((number & ((qint64(1) << block_shift) - 1)) == 0) {
            const int aligned = number == 0 ? 62 : __builtin_ctzll(quint64(number)) - block_shift;
            level = std::min(aligned, int(levels.size()) - 1);
            while (level >= 0 && number + (qint64(1) << (block_shift + level)) > to)
                --level;
        }
        if (level < 0) {
            result.take(number, at(number).y());
            ++number;
            continue;
        }
        const Level& blocks = levels[std::size_t(level)];
        result.merge(blocks.blocks[std::size_t((number >> (block_shift + level)) - blocks.first_block)]);
        number += qint64(1) << (block_shift + level);
    }
    return result;
}

bool LineStore::y_extremes(double& min, double& max) const
{
    const Extremes found = extremes_between(first, first + all.size());
    if (found.min_at < 0)
        return false;
    min = found.min_y;
    max = found.max_y;
    return true;
}

QList<QPointF> LineStore::decimated(const Columns& columns) const
{
    QList<QPointF> out;
    const qsizetype n = all.size();
    if (n == 0 || !(columns.width > 0))
        return out;
    const ColumnMap map(columns);
    const auto placeable = [&columns](const QPointF& p) {
        return (!columns.log_x || p.x() > 0) && (!columns.log_y || p.y() > 0);
    };
    if (!map.valid) {
        // No x range to spread the points over: the line is one column.
        Extremes found;
        qsizetype begin = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < n; ++i) {
            if (!placeable(all[i]))
                continue;
            if (begin < 0)
                begin = i;
            last = i;
            found.take(i, all[i].y());
        }
        if (begin >= 0)
            append_m4(out, all, begin, last + 1, found.min_at < 0 ? begin : qsizetype(found.min_at),
                      found.max_at < 0 ? begin : qsizetype(found.max_at));
        return out;
    }
    const double column_count = map.highest - map.lowest + 1;

    if (descents == 0 && !columns.log_x && !columns.log_y) {
        // Points in x order: the range and each column are found by search.
        const auto begin_it = std::partition_point(all.cbegin(), all.cend(), [&map](const QPointF& p) {
            return map.column(p.x()) < map.lowest;
        });
        const auto end_it = std::partition_point(begin_it, all.cend(), [&map](const QPointF& p) {
            return map.column(p.x()) <= map.highest;
        });
        const qsizetype begin = begin_it - all.cbegin();
        const qsizetype end = end_it - all.cbegin();
        out.reserve(std::min<qsizetype>(end - begin, qsizetype(4 * column_count)) + 2);
        if (begin > 0 && begin < n)
            out.append(all[begin - 1]);
        if (double(end - begin) < column_count) {
            out.append(all.cbegin() + begin, all.cbegin() + end);
        } else {
            qsizetype i = begin;
            qsizetype guess = 0;  // the last column's length, which evenly spaced points repeat
            while (i < end) {
                const double column = map.column(all[i].x());
                qsizetype stop = i + guess;
                if (guess <= 0 || stop > end || map.column(all[stop - 1].x()) > column ||
                    (stop < end && map.column(all[stop].x()) <= column)) {
                    // The column's end: gallop, then halve.
                    qsizetype low = i;  // known to be in the column
                    qsizetype step = 1;
                    while (low + step < end && map.column(all[low + step].x()) <= column) {
                        low += step;
                        step *= 2;
                    }
                    const auto next = std::partition_point(all.cbegin() + low + 1,
                                                           all.cbegin() + std::min(low + step, end),
                                                           [&map, column](const QPointF& p) {
                                                               return map.column(p.x()) <= column;
                                                           });
                    stop = next - all.cbegin();
                }
                guess = stop - i;
                if (stop - i <= 4) {
                    out.append(all.cbegin() + i, all.cbegin() + stop);
                } else {
                    const Extremes found = extremes_between(first + i, first + stop);
                    append_m4(out, all, i, stop, found.min_at < 0 ? i : qsizetype(found.min_at - first),
                              found.max_at < 0 ? i : qsizetype(found.max_at - first));
                }
                i = stop;
            }
        }
        if (end < n && end > 0)
            out.append(all[end]);
        if (columns.pixels_per_y > 0 && !(double(end - begin) < column_count))
            simplify(out, map, columns.pixels_per_y * columns.per_pixel, stray);
        return out;
    }

    // Points out of x order, or on a logarithmic axis: one pass, a run of neighbours in the same
    // column at a time. A run beside the range keeps its first point (the line's way out) unless
    // nothing came before it, and its last (the way back in) unless nothing follows.
    const auto side_of = [&map](double column) {
        return column < map.lowest ? Side::left : column > map.highest ? Side::right : Side::inside;
    };
    qsizetype visible = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!placeable(all[i]))
            continue;
        const double column = map.column(all[i].x());
        if (!std::isnan(column) && side_of(column) == Side::inside)
            ++visible;
    }
    const bool every_point = double(visible) < column_count;

    struct Run
    {
        Side side = Side::inside;
        double column = 0;
        qsizetype begin = -1;  // first point
        qsizetype last = -1;   // last point
        qsizetype count = 0;
        Extremes extremes;
    } run;
    bool any_before = false;
    const auto flush = [&](bool more) {
        if (run.begin < 0)
            return;
        if (run.side != Side::inside) {
            if (any_before)
                out.append(all[run.begin]);
            if (more && !(any_before && run.last == run.begin))
                out.append(all[run.last]);
        } else if (every_point || run.count <= 4) {
            for (qsizetype i = run.begin; i <= run.last; ++i) {
                if (placeable(all[i]) && !std::isnan(map.column(all[i].x())))
                    out.append(all[i]);
            }
        } else {
            append_m4(out, all, run.begin, run.last + 1,
                      run.extremes.min_at < 0 ? run.begin : qsizetype(run.extremes.min_at),
                      run.extremes.max_at < 0 ? run.begin : qsizetype(run.extremes.max_at));
        }
        any_before = true;
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (!placeable(all[i]))
            continue;
        const double column = map.column(all[i].x());
        if (std::isnan(column))
            continue;
        const Side side = side_of(column);
        const bool same = run.begin >= 0 && side == run.side && (side != Side::inside || column == run.column);
        if (!same) {
            flush(true);
            run = Run();
            run.side = side;
            run.column = column;
            run.begin = i;
        }
        run.last = i;
        ++run.count;
        run.extremes.take(i, all[i].y());
    }
    flush(false);
    return out;
}
