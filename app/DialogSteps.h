#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Steps the window's features share around the Dialogs seam: a box with an Ok button, and the
// name of a file to save under.
class DialogSteps
{
public:
    // Runs a box of the icon with the text and an Ok button.
    static void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

    // Where a save dialog proposes `file_name`: at the top of the drive on Windows; elsewhere the
    // root folder is not the user's to write in, so in the working folder.
    static QString proposed_file(const QString& file_name);

    // The file to save in, asked with the proposal placed as above; `suffix` is added when the
    // chosen name does not end with it (case counts). Empty when the user cancelled.
    static QString ask_save_name(QWidget* parent, const QString& caption, const QString& proposal,
                                 const QString& suffix, const QString& filter);
};
