#pragma once

#include <QString>

// A pseudo-terminal whose slave side the program opens as a serial port. The emulator works on
// the master side; it also keeps a slave descriptor open, so the master never reads EIO
// while the program has the port closed.
class EmuPty
{
public:
    EmuPty() = default;
    ~EmuPty();
    EmuPty(const EmuPty&) = delete;
    EmuPty& operator=(const EmuPty&) = delete;

    // Opens the pair, puts the slave in raw mode at 115200 baud, makes the master non-blocking.
    bool open(QString* error = nullptr);
    void close();

    int master_fd() const { return master; }
    // The slave's path, such as /dev/pts/7.
    QString slave_path() const { return path; }

private:
    int master = -1;
    int slave = -1;
    QString path;
};
