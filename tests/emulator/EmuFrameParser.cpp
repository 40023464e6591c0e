/*
 * Finds frames in a byte stream that may arrive in pieces of any size. feed() appends to the
 * buffer, walks it with pos, and finally removes all that lies before pos, so whatever a break
 * leaves unconsumed waits for the next call.
 */
#include "EmuFrameParser.h"

namespace {

uint8_t byte_at(const QByteArray& bytes, qsizetype index)
{
    return static_cast<uint8_t>(bytes[index]);
}

}  // namespace

QList<EmuFrame> EmuFrameParser::feed(const QByteArray& bytes)
{
    QList<EmuFrame> frames;
    buffer.append(bytes);
    qsizetype pos = 0;
    while (pos < buffer.size()) {
        const qsizetype start = buffer.indexOf("\xAA\xBB", pos);
        if (start < 0) {
            // Keep a trailing 0xAA: it may be the first half of the next sync pair.
            const qsizetype keep = byte_at(buffer, buffer.size() - 1) == 0xAA ? 1 : 0;
            // For a buffer of 12 AA one byte is counted as stray and AA stays, to be judged with
            // the next bytes.
            stray_byte_count += buffer.size() - pos - keep;
            pos = buffer.size() - keep;
            break;
        }
        stray_byte_count += start - pos;
        pos = start;
        // The length field ends at byte 6; until then the frame's size is unknown, and pos stays
        // on the sync pair.
        if (buffer.size() - pos < 6)
            break;
        const qsizetype length = byte_at(buffer, pos + 4) | (byte_at(buffer, pos + 5) << 8);
        if (buffer.size() - pos < 8 + length)
            break;
        const uint16_t expected = EmuFrame::sum(buffer.constData() + pos + 2, 4 + length);
        const uint16_t received = static_cast<uint16_t>(byte_at(buffer, pos + 6 + length)
                                                        | (byte_at(buffer, pos + 7 + length) << 8));
        if (expected == received) {
            EmuFrame frame;
            frame.cmd = byte_at(buffer, pos + 2);
            frame.sub = byte_at(buffer, pos + 3);
            frame.payload = buffer.mid(pos + 6, length);
            frames.append(frame);
            pos += 8 + length;
        } else {
            ++bad_checksum_count;
            stray_byte_count += 2;
            // Skips just the sync pair, because a damaged length may have swallowed a good frame
            // that the next search can still find.
            pos += 2;
        }
    }
    buffer.remove(0, pos);
    return frames;
}
