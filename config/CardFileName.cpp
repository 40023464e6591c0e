/*
 * Turns a name the board lists into a bare file name for the PC or a refusal with its reason,
 * checks that name's length against the target folder, and makes names readable in messages.
 */
#include "CardFileName.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

bool is_control(QChar c)
{
    // The Unicode category covers 0x7F and 0x80 to 0x9F as well as the codes below 0x20.
    return c.category() == QChar::Other_Control;
}

}  // namespace

QString CardFileName::local_name(const QString& card_name, QString* reason)
{
    // With no separator both searches give -1, so the name is taken whole from 0; a trailing
    // separator leaves an empty component.
    const qsizetype cut = std::max(card_name.lastIndexOf(QLatin1Char('/')), card_name.lastIndexOf(QLatin1Char('\\')));
    const QString component = card_name.mid(cut + 1);
    QString why;
    if (component.isEmpty())
        why = QStringLiteral("it names no file");
    else if (component == QLatin1String(".") || component == QLatin1String(".."))
        why = QStringLiteral("it names a folder");
    else if (component.contains(QLatin1Char(':')))
        why = QStringLiteral("it holds ':'");
    else if (std::any_of(component.cbegin(), component.cend(), is_control))
        why = QStringLiteral("it holds a control character");
    if (!why.isEmpty()) {
        if (reason)
            *reason = why;
        return QString();
    }
    return component + QStringLiteral(".klr");
}

bool CardFileName::too_long_for(const QString& folder, const QString& local_name)
{
    // 255 is what the common file systems take, counted as the system counts.
    long limit = 255;
#ifdef Q_OS_UNIX
    // pathconf returns -1 both for "no limit" and for a failure; only errno, cleared beforehand,
    // tells them apart. A failure keeps 255.
    errno = 0;
    const long folder_limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (folder_limit > 0)
        limit = folder_limit;
    else if (folder_limit < 0 && errno == 0)
        return false;  // the folder's file system sets no limit
    return QFile::encodeName(local_name).size() > limit;
#else
    return local_name.size() > limit;
#endif
}

QString CardFileName::printable(const QString& card_name)
{
    QString text;
    for (QChar c : card_name) {
        // A line feed becomes \x0a.
        if (is_control(c))
            text += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
}
