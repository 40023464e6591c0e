#pragma once

// Test support: what the screen shows of a widget, as the window's own repaints leave it in its
// backing store (grab() would paint the widget anew instead), and how two such pictures differ.

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QScreen>
#include <QWidget>

namespace shown_pixels {

inline QImage shown(QWidget* widget)
{
    QWidget* top = widget->window();
    const QPoint at = widget->mapTo(top, QPoint());
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// -1 when the sizes differ.
inline int differing_pixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += left[x] != right[x];
    }
    return count;
}

} // namespace shown_pixels
