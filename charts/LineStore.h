#pragma once

#include <QList>
#include <QPointF>

#include <deque>
#include <vector>

// All points of one chart line, in the order they came, and what the line's series needs of
// them: the first, lowest, highest and last point of each column of the plot, in point order,
// which draw the same line as all of them (a chart maps and strokes every point it is given,
// visible or not, at every change of the points, the ranges or the plot area).
//
// The y extremes of aligned blocks of points, and of blocks of those blocks, are kept as points
// come and go, so that a column's extremes, and the whole line's, take a few dozen steps however
// many points the line holds: a live line's decimation costs what its plot is wide, not what its
// history is long.
class LineStore
{
public:
    // How the plot maps x to device columns: the axis range x_min..x_max over `width` pixels
    // from `left` (both fractional, in the view's pixels), `per_pixel` columns to a pixel, on a
    // logarithmic scale for a logarithmic axis. Points a logarithmic axis cannot place are left
    // out, as a chart would leave out the whole line for one of them.
    struct Columns
    {
        double x_min = 0;
        double x_max = 0;
        double left = 0;
        double width = 0;
        double per_pixel = 2;
        bool log_x = false;
        bool log_y = false;
        // The view's pixels to a unit of y on a linear y axis; 0 where unknown.
        double pixels_per_y = 0;

        bool operator==(const Columns& other) const
        {
            return x_min == other.x_min && x_max == other.x_max && left == other.left && width == other.width &&
                   per_pixel == other.per_pixel && log_x == other.log_x && log_y == other.log_y &&
                   pixels_per_y == other.pixels_per_y;
        }
    };

    // How far, in columns, a point the series leaves out may lie from the line it draws: half a
    // column, a quarter of a device pixel at two columns to a pixel, which a 2-pixel antialiased
    // pen does not show.
    static constexpr double stray = 0.5;

    const QList<QPointF>& points() const { return all; }
    qsizetype size() const { return all.size(); }
    bool isEmpty() const { return all.isEmpty(); }

    void assign(const QList<QPointF>& points);
    void append(const QList<QPointF>& points);
    // Drops the leading points that lie more than `window` before the last one; the last
    // point always stays.
    void trim(double window);
    void drop_front(qsizetype count);
    void clear();
    void scale_y(double factor);

    // Lowest and highest y of all points, NaN passed by; false when no point has one.
    bool y_extremes(double& min, double& max) const;

    // The points the series shows in these columns: every point of the x range when it holds
    // fewer points than there are columns, else the first, lowest, highest and last point of
    // each column, in point order; beside them the nearest point on either side of the range,
    // which a line into or out of the range needs. Where the columns know the y scale and the
    // points are in x order, those of the columns' points that lie within `stray` of the line
    // through the others are left out too: a smooth or straight stretch takes a few points.
    QList<QPointF> decimated(const Columns& columns) const;

private:
    // The extremes of a run of points, by absolute point number (-1: no point with a y).
    struct Extremes
    {
        double min_y = 0;
        double max_y = 0;
        qint64 min_at = -1;
        qint64 max_at = -1;

        void take(qint64 at, double y);
        void merge(const Extremes& other);
    };
    // Blocks of 16 << level points, aligned on absolute point numbers.
    struct Level
    {
        qint64 first_block = 0;
        std::deque<Extremes> blocks;
    };
    static constexpr int block_shift = 4;

    void add_to_levels(qint64 at, double y);
    void add_top_levels();
    void rebuild_levels();
    Extremes extremes_between(qint64 from, qint64 to) const;
    const QPointF& at(qint64 number) const { return all[qsizetype(number - first)]; }
    // Pairs of neighbours out of x order (or with a NaN x) among points[from..to).
    static qsizetype disorder(const QList<QPointF>& points, qsizetype from, qsizetype to);

    QList<QPointF> all;
    qint64 first = 0;  // absolute number of all[0]
    qsizetype descents = 0;  // pairs of neighbours out of x order
    std::vector<Level> levels;
};
