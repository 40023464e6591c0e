/*
 * Forwards each request to Qt's modal dialogs or the desktop's opener, through virtual methods
 * that an installed object can replace. Callers get that object from current(), which looks at the
 * installed pointer on each call.
 */
#include "Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {
// Not owned: an installed object must stay alive until another, or null, is installed.
Dialogs* installed = nullptr;
}

Dialogs::~Dialogs() = default;

QAbstractButton* Dialogs::run(QMessageBox& box)
{
    box.exec();
    return box.clickedButton();
}

QString Dialogs::open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString Dialogs::save_file_name(QWidget* parent, const QString& caption, const QString& proposal,
                                const QString& filter, bool confirm_overwrite, const QString& selected_filter)
{
    QString selected = selected_filter;
    // Qt gets a null pointer when no filter was preselected. The filter the user ends on is
    // written to the local copy and dropped.
    return QFileDialog::getSaveFileName(parent, caption, proposal, filter, selected.isEmpty() ? nullptr : &selected,
                                        confirm_overwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

QString Dialogs::existing_folder(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

bool Dialogs::open_url(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

Dialogs& Dialogs::current()
{
    static Dialogs real;
    return installed ? *installed : real;
}

void Dialogs::install(Dialogs* dialogs)
{
    installed = dialogs;
}
