#pragma once

// Test support: the reason the system gives for a failure, as the program shows it, in the
// language the test runs in (under LANG=de_DE.UTF-8 most of the C library's reasons are
// German). A test states a reason the program passes on as this, never as English text.

#include <QString>

#include <cerrno>  // the errors callers name

// As Qt's files and ports give it in errorString() for the system error `error` (an errno
// value): the C library's text, but for a few reasons Qt keeps in English whatever the
// language (a missing file, a full disk, a refused access).
inline QString system_reason(int error)
{
    return qt_error_string(error);
}
