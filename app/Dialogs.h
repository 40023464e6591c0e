#pragma once

#include <QString>

class QAbstractButton;
class QMessageBox;
class QUrl;
class QWidget;

// Where the window meets the user outside its own widgets: message boxes it has built, file
// dialogs and the desktop's file opener. The window reaches them only through current(), so a
// test installs its own answers instead of waiting on a person. Boxes reach run() only through
// DialogSteps::run, which lays out their texts first.
class Dialogs
{
    friend class DialogSteps;

public:
    virtual ~Dialogs();

protected:
    // Runs a box the caller built (texts, buttons, parent) modally; the button that closed it,
    // which is the box's escape button when the user closed it otherwise.
    virtual QAbstractButton* run(QMessageBox& box);

public:
    // An existing file to open, or an empty text when the user cancelled.
    virtual QString open_file_name(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    // A file name to save under, or an empty text when the user cancelled. With
    // confirm_overwrite false the dialog does not ask about an existing file (the caller checks
    // it); a selected filter, when given, is the one the dialog shows first.
    virtual QString save_file_name(QWidget* parent, const QString& caption, const QString& proposal,
                                   const QString& filter, bool confirm_overwrite = true,
                                   const QString& selected_filter = QString());
    // An existing folder (folders only, links not resolved), or an empty text when cancelled.
    virtual QString existing_folder(QWidget* parent, const QString& caption, const QString& folder);
    // Opens a file or folder with the desktop's own program; false when that failed.
    virtual bool open_url(const QUrl& url);

    // The dialogs in use: the real ones unless others were installed.
    static Dialogs& current();
    // Installs `dialogs` (not owned) in place of the real ones; null puts the real ones back.
    static void install(Dialogs* dialogs);
};
