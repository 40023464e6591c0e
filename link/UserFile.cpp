#include "UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// What is there in place of a regular file; empty for a regular file and for nothing.
QString not_a_file(const QFileInfo& info)
{
    if (!info.exists())
        return QString();
    if (info.isDir())
        return QStringLiteral("it is a folder");
    if (!info.isFile())
        return QStringLiteral("it is a FIFO, a device or a socket, not a regular file");
    return QString();
}

}  // namespace

QString UserFile::read_fault(const QString& path)
{
    const QFileInfo info(path);  // follows links: a link to a FIFO is a FIFO here
    if (!info.exists())
        return QStringLiteral("no such file");
    if (const QString fault = not_a_file(info); !fault.isEmpty())
        return fault;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return QString();
}

QString UserFile::refusal(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QString();
    const QString fault = read_fault(path);
    return fault.isEmpty() ? fault : QStringLiteral("Cannot read %1: %2.").arg(path, fault);
}

QString UserFile::write_fault(const QString& path)
{
    return not_a_file(QFileInfo(path));  // a link to a FIFO is a FIFO here too
}

QString UserFile::write_refusal(const QString& path)
{
    const QString fault = write_fault(path);
    return fault.isEmpty() ? fault : QStringLiteral("Cannot write %1: %2.").arg(path, fault);
}

QString UserFile::target(const QString& path)
{
    const QFileInfo info(path);
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());  // no such folder: nothing can be written there
    return folder + QLatin1Char('/') + info.fileName();
}

bool UserFile::same_file(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    // The names of one file differ in case there.
    return target(a).compare(target(b), Qt::CaseInsensitive) == 0;
#else
    return target(a) == target(b);
#endif
}

bool UserFile::names_open_file(const QString& path, const QFileDevice& open)
{
#ifdef Q_OS_UNIX
    struct stat opened{};
    if (::fstat(open.handle(), &opened) != 0)
        return true;  // nothing to compare with: no claim that it is gone
    struct stat named{};
    if (::stat(QFile::encodeName(path).constData(), &named) != 0)
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
#else
    // An open file cannot be removed there; only its name can be looked for.
    Q_UNUSED(open);
    return QFileInfo::exists(path);
#endif
}

QString UserFile::name_fault(const QString& path)
{
    if (!path.isValidUtf16() || path.contains(QChar::ReplacementCharacter) ||
        QFile::decodeName(QFile::encodeName(path)) != path)
        return QStringLiteral("the name is not valid UTF-8");
    const QByteArray encoded = QFile::encodeName(path);
    long path_limit = 4096;
    long name_limit = 255;
#ifdef Q_OS_UNIX
    path_limit = PATH_MAX;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (const long limit = ::pathconf(folder.constData(), _PC_NAME_MAX); limit > 0)
        name_limit = limit;
#endif
    if (encoded.size() >= path_limit)
        return QStringLiteral("the name is longer than the system allows (%1 bytes)").arg(path_limit - 1);
    for (const QByteArray& part : encoded.split('/')) {
        if (part.size() > name_limit)
            return QStringLiteral("a part of the name is longer than the system allows (%1 bytes)").arg(name_limit);
    }
    return QString();
}

UserFile::Stamp UserFile::stamp(const QString& path)
{
    const QFileInfo info(path);
    Stamp stamp;
    stamp.exists = info.exists();
    if (stamp.exists) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
    }
    return stamp;
}
