#pragma once

// Test support: while it lives, the process runs in German as under LANG=de_DE.UTF-8, whose
// numbers have a decimal comma: the C library's locale (printf, strerror) and Qt's default
// locale. The locale must be generated on the machine, as scripts/install-deps.sh does.

#include <QLocale>

#include <clocale>
#include <cstring>
#include <string>

class GermanLocale
{
public:
    static constexpr const char* name = "de_DE.UTF-8";

    // Changes nothing unless `wanted`, for tables whose rows run under either locale.
    explicit GermanLocale(bool wanted = true)
        : wanted(wanted)
    {
        if (!wanted)
            return;
        if (const char* now = std::setlocale(LC_ALL, nullptr))
            previous = now;
        ready = std::setlocale(LC_ALL, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~GermanLocale()
    {
        if (!wanted)
            return;
        std::setlocale(LC_ALL, previous.c_str());
        QLocale::setDefault(previous_default);
    }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    // What a test says when the locale is not there.
    static const char* missing() { return "the de_DE.UTF-8 locale is not generated (scripts/install-deps.sh does it)"; }

    // False when the locale was wanted and is not on the machine.
    bool ready = true;

private:
    bool wanted;
    std::string previous = "C";
    QLocale previous_default;
};
