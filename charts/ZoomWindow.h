#pragma once

#include <QPoint>
#include <QRectF>

#include <optional>

// The part of a chart's plot area that a zoom asks for, as fractions of the plot's width and
// height counted from its top left corner (the terms of QChartViewWithScrollBar::zoom_to).
// Positions are whole viewport pixels. A plot without width or height has no such part.
struct ZoomWindow
{
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;

    // The rectangle between two corners of a drawn band, in either order; corners outside the
    // plot give fractions outside 0 to 1.
    static std::optional<ZoomWindow> between(const QRectF& plot, const QPoint& start, const QPoint& end);

    // Half the plot's width and height centred on the pointer, narrowed near an edge so that the
    // pointer stays at its centre inside the plot; none with the pointer on or beyond an edge.
    static std::optional<ZoomWindow> around(const QRectF& plot, const QPoint& pointer);
};
