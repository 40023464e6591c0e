#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// Every picture of the ":/files/" collection: its file name, format, size in pixels and the
// drawing that makes it. Drawings work on a logical canvas (64 x 64 for icons) that is scaled to
// the picture's size.
class ArtCatalogue
{
public:
    enum class Format { Png, Ico, Icns, Gif };

    struct Entry
    {
        QString name;
        Format format;
        QSize pixels;
        QSizeF canvas;
        std::function<void(QPainter&, int frame)> draw;
        int frames = 1;
    };

    static const QList<Entry>& entries();
    // The frames of a picture, drawn at its size: one for a still picture.
    static QList<QImage> render(const Entry& entry);
    // The colours of the busy animation; entry 0 is transparent.
    static QList<QRgb> animationPalette();
    // Files of the collection that are written by hand, not drawn: the 3-D view's shaders.
    static QStringList handWritten();
    // The animation's frame delay in hundredths of a second.
    static const int animation_delay = 8;

private:
    static QList<Entry> build();
};
