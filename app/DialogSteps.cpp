#include "DialogSteps.h"

#include <QDir>

#include "Dialogs.h"
#include "UserFile.h"

void DialogSteps::show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    Dialogs::current().run(box);
}

namespace {

// A warning with the refusal, when there is one.
bool warned(QWidget* parent, const QString& title, const QString& refusal)
{
    if (refusal.isEmpty())
        return false;
    DialogSteps::show_box(parent, QMessageBox::Warning, title, refusal);
    return true;
}

}  // namespace

bool DialogSteps::refused_to_read(QWidget* parent, const QString& title, const QString& path)
{
    return warned(parent, title, UserFile::refusal(path));
}

bool DialogSteps::refused_to_write(QWidget* parent, const QString& title, const QString& path)
{
    return warned(parent, title, UserFile::write_refusal(path));
}

QString DialogSteps::proposed_file(const QString& file_name)
{
#ifdef Q_OS_WIN
    return QLatin1Char('/') + file_name;
#else
    return QDir::currentPath() + QLatin1Char('/') + file_name;
#endif
}

QString DialogSteps::start_folder(const QString& subfolder)
{
    return subfolder.isEmpty() ? QDir::currentPath() : QDir::currentPath() + QLatin1Char('/') + subfolder;
}

QString DialogSteps::ask_save_name(QWidget* parent, const QString& caption, const QString& proposal,
                                   const QString& suffix, const QString& filter)
{
    QString name = Dialogs::current().save_file_name(parent, caption, proposed_file(proposal), filter);
    if (!name.isEmpty() && !name.endsWith(suffix, Qt::CaseSensitive))
        name += suffix;
    return name;
}
