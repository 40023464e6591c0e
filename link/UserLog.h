#pragma once

#include <QLoggingCategory>

// The category of the warnings the program writes for its user: the window's message log
// shows those of this category (qCWarning(UserLog::category, ...)), from any thread. Qt's own
// warnings and those of other libraries are no message to the user: they go to the standard
// error only.
class UserLog
{
public:
    static constexpr const char* category_name = "trelmo.user";
    static const QLoggingCategory& category();
    // True for a message written in this category.
    static bool is_for_user(const QMessageLogContext& context);
};
