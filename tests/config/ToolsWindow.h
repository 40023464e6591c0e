#pragma once

// Test support: the real main window connected to an emulated board, for the SD card, current
// and magnetometer tabs. The stand-in for the user also picks the download folder and answers
// Yes/No boxes.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "../app/BoardWindow.h"
#include "QSerialPortAsync.h"

namespace tools_test {

using namespace window_test;

class User : public UserStandIn
{
public:
    QAbstractButton* run(QMessageBox& box) override
    {
        UserStandIn::run(box);
        if (QAbstractButton* yes = box.button(QMessageBox::Yes))
            return answer_yes ? yes : box.button(QMessageBox::No);
        return box.buttons().value(0);
    }
    QString existing_folder(QWidget*, const QString& caption, const QString& folder) override
    {
        folder_dialogs << (caption + QLatin1Char('|') + folder);
        return chosen_folder;
    }

    QString chosen_folder;
    QStringList folder_dialogs;
    bool answer_yes = true;
};

struct ToolsWindow
{
    ToolsWindow()
        : board(boards.add())
        , extra({ExtraPorts::entry(board.port_path(), board_description)})
    {
        window = std::make_unique<MainWindow>();
    }

    template <class T> T* widget(const char* name) { return child<T>(window.get(), name); }
    QPushButton* button(const char* name) { return widget<QPushButton>(name); }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Connects, shows the window on the tools tab `tab` and waits for the opening requests.
    bool connect(int tab)
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        widget<QTabWidget>("tabWidget_tools")->setCurrentIndex(tab);
        board.clear_host_log();
        click("pushButton_connect");
        return window->serial->isOpen() && board.wait_for_host_frames(7);
    }

    // Runs one of the window's slots that no visible widget reaches.
    void invoke(const char* slot) { QMetaObject::invokeMethod(window.get(), slot); }

    // Frames of command `cmd` the host sent since `mark` frames, described (the window's own
    // periodic requests are left out that way).
    QByteArrayList sent_since(int mark, uint8_t cmd) const
    {
        QList<EmuFrame> frames;
        for (const EmuFrame& f : board.host_frames().mid(mark)) {
            if (f.cmd == cmd)
                frames << f;
        }
        return described(frames);
    }
    // Waits for the host to have sent `count` frames after `mark`.
    bool wait_sent(int mark, int count) { return board.wait_for_host_frames(mark + count); }

    QString sd_info() { return widget<QLabel>("label_sd_info")->text(); }
    QListWidget* files() { return widget<QListWidget>("listWidget_files"); }
    void click_file(int row)
    {
        QListWidget* list = files();
        QListWidgetItem* item = list->item(row);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }

    User user;
    Boards boards;
    EmuBoard& board;
    ExtraPorts extra;
    std::unique_ptr<MainWindow> window;
};

}  // namespace tools_test
