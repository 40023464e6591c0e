/*
 * Converts drawn frames into file bytes and file bytes back into frames, and builds the resource
 * list that names the files. Encoding and decoding mirror each other: still pictures go through
 * Qt's image readers and writers, animations are written by GifWriter but read by Qt, and the icns
 * container is wrapped and unwrapped here around a PNG. The comparison works on decoded pixels,
 * not on file bytes. Nothing is kept between calls.
 */
#include "ArtEncoding.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <cstdlib>

#include "GifWriter.h"

namespace {

QByteArray imageBytes(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return {};
    return bytes;
}

void putBigEndian(QByteArray& out, quint32 value)
{
    char word[4];
    qToBigEndian(value, word);
    out.append(word, 4);
}

} // namespace

QByteArray ArtEncoding::icns(const QByteArray& png)
{
    // One 128 x 128 element holding a PNG picture.
    QByteArray element("ic07");
    // Both lengths count their own 8 bytes of tag and length: a 100-byte PNG gives an element
    // length of 108 and a file length of 116.
    putBigEndian(element, quint32(8 + png.size()));
    element += png;
    QByteArray out("icns");
    putBigEndian(out, quint32(8 + element.size()));
    return out + element;
}

QByteArray ArtEncoding::pngInIcns(const QByteArray& bytes)
{
    if (bytes.size() < 16 || !bytes.startsWith("icns"))
        return {};
    qsizetype at = 8;
    while (at + 8 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at + 4);
        // A length below 8 would not cover the element's own header, and 0 would keep the walk on
        // the same spot for ever.
        if (length < 8 || at + qsizetype(length) > bytes.size())
            return {};
        if (bytes.mid(at, 4) == "ic07")
            return bytes.mid(at + 8, length - 8);
        at += length;
    }
    return {};
}

// Needs at least one frame; the still formats take the first and ignore the rest.
QByteArray ArtEncoding::encode(const ArtCatalogue::Entry& entry, const QList<QImage>& frames)
{
    switch (entry.format) {
    case ArtCatalogue::Format::Png:
        return imageBytes(frames.first(), "png");
    case ArtCatalogue::Format::Ico:
        return imageBytes(frames.first(), "ico");
    case ArtCatalogue::Format::Icns:
        return icns(imageBytes(frames.first(), "png"));
    case ArtCatalogue::Format::Gif:
        return GifWriter::write(frames, ArtCatalogue::animationPalette(), ArtCatalogue::animation_delay);
    }
    return {};
}

QList<QImage> ArtEncoding::decode(ArtCatalogue::Format format, const QByteArray& bytes)
{
    QByteArray data = bytes;
    const char* name = "png";
    if (format == ArtCatalogue::Format::Ico)
        name = "ico";
    else if (format == ArtCatalogue::Format::Gif)
        name = "gif";
    else if (format == ArtCatalogue::Format::Icns)
        data = pngInIcns(bytes);

    // The buffer reads data in place, so data has to outlive the reader. If no PNG was found in an
    // icns, data is empty, the first read fails and the list stays empty.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, name);
    QList<QImage> frames;
    for (;;) {
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        frames.append(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        if (!reader.supportsAnimation() || !reader.canRead())
            break;
    }
    return frames;
}

bool ArtEncoding::sameDrawing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qint64 differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        const QRgb* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const QRgb* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            const int difference = qMax(qMax(std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x]))),
                                        qMax(std::abs(qBlue(l[x]) - qBlue(r[x])), std::abs(qAlpha(l[x]) - qAlpha(r[x]))));
            if (difference > 48)
                return false;
            if (difference > 3)
                ++differing;
        }
    }
    // At most one pixel in a thousand may be off by more than 3: of the 4096 pixels of a 64 x 64
    // picture, 4 may (4000 <= 4096) but 5 may not.
    return differing * 1000 <= qint64(left.width()) * left.height();
}

QByteArray ArtEncoding::collection(const QStringList& fileNames)
{
    QByteArray out("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/files\">\n");
    for (const QString& name : fileNames)
        out += "    <file alias=\"" + name.toUtf8() + "\">files/" + name.toUtf8() + "</file>\n";
    out += "</qresource>\n</RCC>\n";
    return out;
}
