#pragma once

#include <QByteArray>
#include <QList>

#include "EmuFrame.h"

// Cuts the bytes the host wrote into frames. It keeps the unfinished tail in a buffer and
// decides on a frame only once all of its bytes are there; after a bad checksum it looks for
// the next sync pair right after the bad frame's own one.
class EmuFrameParser
{
public:
    // The frames that the new bytes complete, in order.
    QList<EmuFrame> feed(const QByteArray& bytes);

    // Drops a partial frame; the counters stay.
    void reset() { buffer.clear(); }

    bool has_partial_frame() const { return !buffer.isEmpty(); }
    int bad_checksums() const { return bad_checksum_count; }
    // Bytes that belonged to no good frame: noise between frames and the rest of bad frames.
    qint64 stray_bytes() const { return stray_byte_count; }

private:
    QByteArray buffer;
    int bad_checksum_count = 0;
    qint64 stray_byte_count = 0;
};
