/*
 * Sets up a pseudo-terminal pair step by step. Every failing step reports its error and undoes the
 * earlier ones through close(), so open() leaves either a complete pair or nothing.
 */
#include "EmuPty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool fail(QString* error, const char* what)
{
    // Reads errno, so callers run this before close(), whose system calls could overwrite it.
    if (error)
        *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

}  // namespace

EmuPty::~EmuPty()
{
    close();
}

bool EmuPty::open(QString* error)
{
    close();
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return fail(error, "posix_openpt");
    // The slave cannot be opened until the master has granted and unlocked it.
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        fail(error, "grantpt/unlockpt");
        close();
        return false;
    }
    char name[128] = {};
    if (ptsname_r(master, name, sizeof name) != 0) {
        fail(error, "ptsname_r");
        close();
        return false;
    }
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        fail(error, "open slave");
        close();
        return false;
    }
    termios settings{};
    if (tcgetattr(slave, &settings) != 0) {
        fail(error, "tcgetattr");
        close();
        return false;
    }
    // Raw mode turns off echo, line buffering and character translation, which would corrupt
    // binary frames.
    cfmakeraw(&settings);
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    if (tcsetattr(slave, TCSANOW, &settings) != 0) {
        fail(error, "tcsetattr");
        close();
        return false;
    }
    const int flags = fcntl(master, F_GETFL);
    if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) {
        fail(error, "fcntl");
        close();
        return false;
    }
    path = QString::fromLocal8Bit(name);
    return true;
}

void EmuPty::close()
{
    if (slave >= 0)
        ::close(slave);
    if (master >= 0)
        ::close(master);
    // Resetting to -1 makes a second close() harmless, such as the destructor's after an explicit
    // one.
    slave = -1;
    master = -1;
    path.clear();
}
