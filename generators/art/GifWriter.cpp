/*
 * Writes the GIF stream by hand: header, one global colour table, the loop extension, then for
 * each frame a control block, an image descriptor and its compressed pixels. Every pixel is first
 * turned into a palette index, the indices are compressed to LZW codes, and the packer joins the
 * codes into bytes, which go out in length-prefixed blocks.
 */
#include "GifWriter.h"

#include <QHash>

#include <climits>

namespace {

void putWord(QByteArray& out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

} // namespace

// Fewer than 8 bits are left over between calls, so even a 12-bit code fits the 32-bit
// accumulator. The code must fit its width, as nothing masks it. Codes 4, 1 and 5 of 3 bits each
// collect to 0x14C: byte 0x4C goes out and one bit waits.
void GifWriter::BitPacker::put(int code, int width)
{
    accumulator |= quint32(code) << bits;
    bits += width;
    while (bits >= 8) {
        bytes.append(char(accumulator & 0xFF));
        accumulator >>= 8;
        bits -= 8;
    }
}

// Flushes the last partial byte, its unused high bits being zero.
QByteArray GifWriter::BitPacker::finish()
{
    if (bits > 0)
        bytes.append(char(accumulator & 0xFF));
    accumulator = 0;
    bits = 0;
    return bytes;
}

int GifWriter::indexOf(QRgb colour, const QList<QRgb>& palette)
{
    if (qAlpha(colour) < 128)
        return 0;
    // The search starts at entry 1, so an opaque pixel never turns transparent; on a tie the lower
    // entry wins.
    int best = 1;
    int bestDistance = INT_MAX;
    for (int i = 1; i < palette.size(); ++i) {
        const int dr = qRed(colour) - qRed(palette[i]);
        const int dg = qGreen(colour) - qGreen(palette[i]);
        const int db = qBlue(colour) - qBlue(palette[i]);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Needs at least one index. The table holds only strings of two or more indices, since a single
// index is its own code. With a minimum size of 2 the indices 1, 1, 1 give the codes 4 (clear), 1,
// 6 (the pair 1, 1) and 5 (end).
QByteArray GifWriter::compress(const QByteArray& indices, int minimumCodeSize)
{
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    const int maximumCodes = 4096;

    BitPacker packer;
    QHash<int, int> table;   // (prefix code << 8 | next index) -> code
    int codeSize = minimumCodeSize + 1;
    int nextCode = endCode + 1;
    packer.put(clearCode, codeSize);

    int prefix = quint8(indices.at(0));
    for (int i = 1; i < indices.size(); ++i) {
        const int index = quint8(indices.at(i));
        const int key = (prefix << 8) | index;
        const auto found = table.constFind(key);
        if (found != table.constEnd()) {
            prefix = found.value();
            continue;
        }
        packer.put(prefix, codeSize);
        table.insert(key, nextCode++);
        // The reader widens its codes one code later than the writer adds them.
        if (nextCode > (1 << codeSize) && codeSize < 12)
            ++codeSize;
        // Codes have at most 12 bits, so a full table is dropped and the reader is told to do the
        // same. The pending index carries over as a plain code, which is valid with an empty
        // table.
        if (nextCode == maximumCodes) {
            packer.put(clearCode, codeSize);
            table.clear();
            codeSize = minimumCodeSize + 1;
            nextCode = endCode + 1;
        }
        prefix = index;
    }
    packer.put(prefix, codeSize);
    packer.put(endCode, codeSize);
    return packer.finish();
}

QByteArray GifWriter::write(const QList<QImage>& frames, const QList<QRgb>& palette, int delayCentiseconds)
{
    const QSize size = frames.first().size();
    // The table size is a power of two: 5 colours need 3 bits, hence 8 entries, the last three
    // padded with black.
    int tableBits = 1;
    while ((1 << tableBits) < palette.size())
        ++tableBits;
    const int minimumCodeSize = tableBits < 2 ? 2 : tableBits;

    QByteArray out("GIF89a");
    putWord(out, size.width());
    putWord(out, size.height());
    out.append(char(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));   // global colour table
    out.append(char(0));                                                 // background: transparent
    out.append(char(0));
    for (int i = 0; i < (1 << tableBits); ++i) {
        const QRgb colour = i < palette.size() ? palette[i] : 0;
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
    // Loop for ever.
    out.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01", 16);
    putWord(out, 0);
    out.append(char(0));

    for (const QImage& frame : frames) {
        // Unpremultiplied pixels keep the true colour of translucent edges for the palette search.
        const QImage image = frame.convertToFormat(QImage::Format_ARGB32);
        out.append("\x21\xF9\x04", 3);
        out.append(char((2 << 2) | 1));   // restore to background, transparent index given
        putWord(out, delayCentiseconds);
        out.append(char(0));              // transparent index
        out.append(char(0));

        out.append(char(0x2C));
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, size.width());
        putWord(out, size.height());
        out.append(char(0));

        QByteArray indices;
        indices.reserve(size.width() * size.height());
        for (int y = 0; y < size.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size.width(); ++x)
                indices.append(char(indexOf(line[x], palette)));
        }
        out.append(char(minimumCodeSize));
        const QByteArray data = compress(indices, minimumCodeSize);
        // A block holds at most 255 bytes, and a zero length ends the list: 600 bytes go out as
        // 255, 255 and 90.
        for (int at = 0; at < data.size(); at += 255) {
            const int length = qMin(255, int(data.size()) - at);
            out.append(char(length));
            out.append(data.mid(at, length));
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}
