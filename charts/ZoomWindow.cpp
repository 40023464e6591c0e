/*
 * Turns mouse positions on a chart into the fractions of its plot area that a zoom should show,
 * either from a drawn band or from a single pointer position.
 */
#include "ZoomWindow.h"

#include <algorithm>
#include <cmath>

std::optional<ZoomWindow> ZoomWindow::between(const QRectF& plot, const QPoint& start, const QPoint& end)
{
    // Written as a negation so that a NaN size is refused too, before the divisions below.
    if (!(plot.width() > 0 && plot.height() > 0))
        return std::nullopt;
    return ZoomWindow{(std::min(start.x(), end.x()) - plot.left()) / plot.width(),
                      (std::min(start.y(), end.y()) - plot.top()) / plot.height(),
                      (std::max(start.x(), end.x()) - plot.left()) / plot.width(),
                      (std::max(start.y(), end.y()) - plot.top()) / plot.height()};
}

std::optional<ZoomWindow> ZoomWindow::around(const QRectF& plot, const QPoint& pointer)
{
    const double px = pointer.x() - std::lround(plot.left());
    const double py = pointer.y() - std::lround(plot.top());
    const double w = plot.width();
    const double h = plot.height();
    // Also false for a plot without width or height.
    if (!(px > 0 && px < w && py > 0 && py < h))
        return std::nullopt;
    // Both cases meet at a quarter of the width. With w = 400, px = 200 gives 0.25 to 0.75, while
    // px = 30 has only 30 pixels to its left and gives 0 to 0.15.
    const double hx = (w / 4 < px && px < 3 * w / 4) ? w / 4 : std::min(px, w - px);
    const double hy = (h / 4 < py && py < 3 * h / 4) ? h / 4 : std::min(py, h - py);
    return ZoomWindow{(px - hx) / w, (py - hy) / h, (px + hx) / w, (py + hy) / h};
}
