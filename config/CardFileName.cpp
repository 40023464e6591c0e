#include "CardFileName.h"

#include <algorithm>

namespace {

bool is_control(QChar c)
{
    return c.category() == QChar::Other_Control;
}

}  // namespace

QString CardFileName::local_name(const QString& card_name, QString* reason)
{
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

QString CardFileName::printable(const QString& card_name)
{
    QString text;
    for (QChar c : card_name) {
        if (is_control(c))
            text += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
}
