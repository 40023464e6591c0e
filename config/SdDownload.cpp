#include "SdDownload.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// rename() puts the file in place whole, and where the target is a link it replaces the link,
// never what the link leads to; where it will not replace an entry (not every system does), the
// entry the user agreed to lose goes first. Empty when moved, else the system's reason.
QString move_onto(const QString& from, const QString& to, bool may_remove)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (std::rename(source.constData(), target.constData()) == 0)
        return QString();
    const QString reason = qt_error_string(errno);
    if (!may_remove || !SdDownload::entry_exists(to))
        return reason;
    QFile old(to);
    if (!old.remove())
        return old.errorString();
    if (std::rename(source.constData(), target.constData()) == 0)
        return QString();
    return qt_error_string(errno);
}

}  // namespace

SdDownload::~SdDownload()
{
    abandon();
}

void SdDownload::request(const QString& to_folder, const QString& file_name, bool replace_target)
{
    pending.append({to_folder, file_name, replace_target});
}

QString SdDownload::target_path() const
{
    return folder + QLatin1Char('/') + name;
}

bool SdDownload::entry_exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool SdDownload::create_partial_file()
{
    // Created only where nothing has the name (O_EXCL), so no link is followed and no file is
    // reused; the name is kept short, since the target's may already be as long as the folder
    // takes. A name that is taken is tried again with another number. Unbuffered, so that a write
    // that fails says why at once (a buffered one that the disk takes in part tells no reason).
    const QString stem = folder + QLatin1Char('/') + name.left(40) + QLatin1Char('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint32 number = QRandomGenerator::global()->generate();
        part.setFileName(stem + QString::number(number, 16).rightJustified(8, QLatin1Char('0')) +
                         QStringLiteral(".part"));
        if (part.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        failure = part.errorString();
        if (!entry_exists(part.fileName()))
            return false;
    }
    return false;
}

SdDownload::StartResult SdDownload::start(uint32_t size)
{
    // The chunks that follow any size reply cannot be told from those of the download that
    // runs: it ends here, whether the reply starts another or is dropped.
    StartResult result{Start::NoRequest, QString(), active ? name : QString()};
    abandon();
    if (pending.isEmpty())
        return result;
    const Request next = pending.takeFirst();
    took_given_up_reply = next.given_up;
    if (next.given_up) {
        result.outcome = Start::GivenUp;
        result.given_up = next.name;
        return result;
    }
    folder = next.folder;
    name = next.name;
    replace = next.replace;
    announced = size;
    received_bytes = 0;
    result.outcome = create_partial_file() ? Start::Started : Start::OpenFailed;
    active = result.outcome == Start::Started;
    return result;
}

bool SdDownload::refuse()
{
    if (pending.isEmpty())
        return true;
    took_given_up_reply = pending.takeFirst().given_up;
    return !took_given_up_reply;
}

SdDownload::Chunk SdDownload::add(uint64_t offset, const uint8_t* data, size_t size)
{
    if (!active || announced == 0)
        return Chunk::Ignored;
    if (offset >= announced) {
        abandon();
        return Chunk::PastEnd;
    }
    if (offset != received_bytes) {
        abandon();
        return Chunk::OutOfPlace;
    }
    const uint64_t end = std::min<uint64_t>(offset + size, announced);
    const qint64 length = qint64(end - offset);
    // A short write (a disk that fills, a size limit) is followed by a write of the rest, whose
    // failure carries the system's reason.
    const char* bytes = reinterpret_cast<const char*>(data);
    for (qint64 written = 0; written < length;) {
        const qint64 n = part.write(bytes + written, length - written);
        if (n <= 0)
            return write_failed();
        written += n;
    }
    received_bytes = end;
    return Chunk::Stored;
}

SdDownload::Chunk SdDownload::write_failed()
{
    // Taken before the partial file goes: removing it clears its error.
    failure = part.errorString();
    abandon();
    return Chunk::WriteFailed;
}

SdDownload::End SdDownload::finish(bool done, const std::function<bool()>& may_replace)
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
    // Kept aside: a question to the user lets further replies in, which may start another.
    const QString target = target_path();
    const QString partial = part.fileName();
    if (!flushed || part.error() != QFileDevice::NoError) {
        failure = part.errorString();
        QFile::remove(partial);
        return End::WriteFailed;
    }
    bool agreed = replace;
    if (!agreed && entry_exists(target)) {
        agreed = may_replace && may_replace();
        if (!agreed) {
            QFile::remove(partial);
            return End::NotReplaced;
        }
    }
    failure = move_onto(partial, target, agreed);
    if (!failure.isNull()) {
        QFile::remove(partial);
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

QString SdDownload::give_up()
{
    QString given_up;
    if (active)
        given_up = name;
    abandon();
    for (Request& request : pending) {
        if (!request.given_up)
            given_up = request.name;
        request.given_up = true;
    }
    return given_up;
}

QString SdDownload::awaited_name() const
{
    for (auto request = pending.crbegin(); request != pending.crend(); ++request) {
        if (!request->given_up)
            return request->name;
    }
    return QString();
}

SdDownload::SilenceResult SdDownload::silent()
{
    if (active)
        return {Silence::Stalled, give_up()};
    if (awaited_name().isEmpty())
        return {Silence::None, QString()};
    const QString given_up = give_up();
    if (!took_given_up_reply)
        return {Silence::Unanswered, given_up};
    // The board answers within a second: a reply dropped as an earlier request's, then none for
    // this one, means that reply was this one's and an earlier request never reached the board.
    // Kept, that earlier place would have every later reply taken for the request before it.
    pending.clear();
    took_given_up_reply = false;
    return {Silence::OutOfStep, given_up};
}

bool SdDownload::reset()
{
    // Requests given up have been reported already.
    const bool had_one = waiting();
    pending.clear();
    took_given_up_reply = false;
    abandon();
    return had_one;
}
