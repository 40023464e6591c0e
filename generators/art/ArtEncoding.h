#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>

#include "ArtCatalogue.h"

// Turns drawn pictures into the bytes of their files and back, and tells whether two renderings
// of a picture are the same drawing (anti-aliased edges may differ by a step or two between
// processors, so pixels are compared with a small tolerance).
class ArtEncoding
{
public:
    static QByteArray encode(const ArtCatalogue::Entry& entry, const QList<QImage>& frames);
    // The frames a file holds; empty when it cannot be read.
    static QList<QImage> decode(ArtCatalogue::Format format, const QByteArray& bytes);
    static bool sameDrawing(const QImage& a, const QImage& b);
    // The collection file: every picture and the hand-written files under the prefix /files.
    static QByteArray collection(const QStringList& fileNames);

private:
    static QByteArray icns(const QByteArray& png);
    static QByteArray pngInIcns(const QByteArray& bytes);
};
