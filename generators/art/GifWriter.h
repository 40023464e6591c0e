#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// Encodes an endlessly looping animated GIF (GIF89a, LZW) from frames whose pixels all take
// colours of one palette; palette entry 0 is transparent. Qt reads GIF but does not write it.
class GifWriter
{
public:
    // Frames share one size; a pixel whose colour is not in the palette takes the nearest entry.
    // The palette holds 2 to 256 colours.
    static QByteArray write(const QList<QImage>& frames, const QList<QRgb>& palette, int delayCentiseconds);

private:
    // Codes of variable width, packed least significant bit first, as GIF stores them.
    class BitPacker
    {
    public:
        void put(int code, int width);
        QByteArray finish();

    private:
        QByteArray bytes;
        quint32 accumulator = 0;
        int bits = 0;
    };

    static QByteArray compress(const QByteArray& indices, int minimumCodeSize);
    static int indexOf(QRgb colour, const QList<QRgb>& palette);
};
