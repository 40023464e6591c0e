#include "SdDownload.h"

#include <algorithm>

SdDownload::~SdDownload()
{
    abandon();
}

void SdDownload::request(const QString& to_folder, const QString& file_name)
{
    pending.append({to_folder, file_name});
}

QString SdDownload::target_path() const
{
    return folder + QLatin1Char('/') + name;
}

QString SdDownload::partial_path() const
{
    return target_path() + QStringLiteral(".part");
}

SdDownload::Start SdDownload::start(uint32_t size)
{
    if (pending.isEmpty())
        return Start::NoRequest;
    abandon();
    const Request next = pending.takeFirst();
    folder = next.folder;
    name = next.name;
    announced = size;
    last_progress = 0;
    ranges.clear();
    part.setFileName(partial_path());
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Start::OpenFailed;
    active = true;
    return Start::Started;
}

void SdDownload::refuse()
{
    if (!pending.isEmpty())
        pending.removeFirst();
}

SdDownload::Chunk SdDownload::add(uint64_t offset, const uint8_t* data, size_t size)
{
    if (!active || announced == 0)
        return Chunk::Ignored;
    last_progress = (offset + size) * 100 / announced;
    if (offset >= announced || size == 0)
        return Chunk::Stored;
    const uint64_t end = std::min<uint64_t>(offset + size, announced);
    const qint64 length = qint64(end - offset);
    // Chunks in order follow each other; seeking only when they do not keeps the file's buffer.
    if (uint64_t(part.pos()) != offset && !part.seek(qint64(offset))) {
        abandon();
        return Chunk::WriteFailed;
    }
    if (part.write(reinterpret_cast<const char*>(data), length) != length) {
        abandon();
        return Chunk::WriteFailed;
    }
    cover(offset, end);
    return Chunk::Stored;
}

void SdDownload::cover(uint64_t begin, uint64_t end)
{
    auto next = ranges.upperBound(begin);
    if (next != ranges.begin()) {
        auto previous = std::prev(next);
        if (previous.value() >= begin) {
            begin = previous.key();
            end = std::max(end, previous.value());
            ranges.erase(previous);
        }
    }
    next = ranges.lowerBound(begin);
    while (next != ranges.end() && next.key() <= end) {
        end = std::max(end, next.value());
        next = ranges.erase(next);
    }
    ranges.insert(begin, end);
}

bool SdDownload::covered() const
{
    if (announced == 0)
        return true;
    return ranges.size() == 1 && ranges.firstKey() == 0 && ranges.first() >= announced;
}

SdDownload::End SdDownload::finish(bool done)
{
    if (!active)
        return End::Ignored;
    if (!done || !covered()) {
        abandon();
        return End::Failed;
    }
    const bool flushed = part.flush();
    part.close();
    active = false;
    const QString target = target_path();
    if (!flushed || part.error() != QFileDevice::NoError || (QFile::exists(target) && !QFile::remove(target)) ||
        !QFile::rename(partial_path(), target)) {
        QFile::remove(partial_path());
        return End::WriteFailed;
    }
    return End::Saved;
}

void SdDownload::abandon()
{
    if (!active)
        return;
    active = false;
    part.close();
    part.remove();
}

void SdDownload::reset()
{
    pending.clear();
    abandon();
}
