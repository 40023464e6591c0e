#pragma once

// Test support: a small disk. A tmpfs of `bytes` is mounted on `folder` while the object lives;
// once it is full, every write there fails with "No space left on device". Mounting needs the
// right to mount: without it `mounted` is false, and the test that needs the disk skips.

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>

class SmallDisk
{
public:
    SmallDisk(const QString& folder, qint64 bytes)
        : folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                          options.constData()) == 0;
    }
    ~SmallDisk()
    {
        // Detached: a file still open there cannot keep the disk from going.
        if (mounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted = false;

private:
    QString folder;
};
