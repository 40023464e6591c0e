/*
 * Creates the category on first use and recognises its messages by comparing the name's text, not
 * its pointer.
 */
#include "UserLog.h"

#include <cstring>

const QLoggingCategory& UserLog::category()
{
    static const QLoggingCategory user(category_name);
    return user;
}

bool UserLog::is_for_user(const QMessageLogContext& context)
{
    return context.category && std::strcmp(context.category, category_name) == 0;
}
