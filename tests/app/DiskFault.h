#pragma once

// Test support: a folder whose disk takes no more, in one of two ways. A full disk is a tmpfs
// of `bytes` mounted on the folder while the object lives: once it is full, every write there
// fails with "No space left on device". Mounting needs the right to mount; without it
// `available` is false and the test skips. A size limit (FileSizeLimit.h) makes every write
// that would take a file past `bytes` fail with "File too large", for the whole process, from
// arm() to disarm(); arm it just before the writes it is meant for.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <cerrno>
#include <memory>

#include <sys/mount.h>

#include "FileSizeLimit.h"
#include "SystemReason.h"

class DiskFault
{
public:
    enum Kind
    {
        FullDisk,
        SizeLimit
    };

    // The data rows of a test that runs once per kind of fault: the kind, and the reason the
    // system gives for it (in the test's language).
    static void add_rows()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << int(FullDisk) << system_reason(ENOSPC);
        QTest::newRow("file-size limit") << int(SizeLimit) << system_reason(EFBIG);
    }

    DiskFault(int kind, const QString& folder, qint64 bytes)
        : kind(Kind(kind))
        , folder(folder)
        , bytes(bytes)
    {
        QDir().mkpath(folder);
        if (kind == SizeLimit) {
            available = QFileInfo(folder).isDir();
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                          options.constData()) == 0;
        available = mounted;
    }
    ~DiskFault()
    {
        disarm();
        // Detached: a file still open there cannot keep the disk from going.
        if (mounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }
    DiskFault(const DiskFault&) = delete;
    DiskFault& operator=(const DiskFault&) = delete;

    // False when the limit could not be set.
    bool arm()
    {
        if (kind == FullDisk)
            return true;
        limit = std::make_unique<FileSizeLimit>(rlim_t(bytes));
        return limit->held;
    }
    void disarm() { limit.reset(); }

    bool available = false;

private:
    Kind kind;
    QString folder;
    qint64 bytes;
    bool mounted = false;
    std::unique_ptr<FileSizeLimit> limit;
};
