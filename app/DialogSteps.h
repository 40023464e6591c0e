#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;
class ShownText;

// Steps the window's features share around the Dialogs seam: running a box, a box with an Ok
// button, the refusal of a file that cannot be read or written, and the name of a file to save
// under.
class DialogSteps
{
public:
    // Runs a box the caller built, through Dialogs::current(); every box of the program goes
    // this way. Its text and informative text are shown as written, whatever they hold (names
    // and texts from the board, a file or the system among them): as plain text, broken inside a
    // word that has no room on a line (a long path), and in a view that scrolls where the text is
    // taller than the screen leaves room for. A text longer than a box shows is cut with its
    // length stated (ShownText::box_characters); a copy of it, from its view or the box, holds it
    // whole. A font or least width the caller gave the box's text label is kept.
    static QAbstractButton* run(QMessageBox& box);
    // The same, the informative text shown as `informative` shows it (a text of many parts,
    // bounded part by part), its view opened at its end when `opened_at_end`.
    static QAbstractButton* run(QMessageBox& box, const ShownText& informative, bool opened_at_end);
    // Runs a box of the icon with the text and an Ok button.
    static void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

    // True, after a warning box titled `title` that names the file and why, when `path` names
    // something that exists but cannot be read as a file: a folder, a FIFO (whose open would
    // hold the window until a writer comes), a device, a file without read permission
    // (UserFile::refusal). A name of nothing is left to the caller's own open and its words.
    static bool refused_to_read(QWidget* parent, const QString& title, const QString& path);
    // True, after a warning box titled `title` that names the file and why, when `path` names
    // a folder, a FIFO or a device that a save would open for writing (UserFile::write_refusal).
    static bool refused_to_write(QWidget* parent, const QString& title, const QString& path);

    // Where a save dialog proposes `file_name`: at the top of the drive on Windows; elsewhere the
    // root folder is not the user's to write in, so in the working folder.
    static QString proposed_file(const QString& file_name);
    // Where a dialog starts that has no folder of its own: the working folder, or its folder
    // `subfolder` ("Record"), where the program keeps what it writes. A dialog given no folder
    // would start wherever the last one ended, or at the root.
    static QString start_folder(const QString& subfolder = QString());

    // The file to save in, asked with the proposal placed as above; `suffix` is added when the
    // chosen name does not end with it (case counts). Empty when the user cancelled.
    static QString ask_save_name(QWidget* parent, const QString& caption, const QString& proposal,
                                 const QString& suffix, const QString& filter);
};
