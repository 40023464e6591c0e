#pragma once

// Test support: the real main window in front of emulated boards on pseudo-terminals, which
// TRELMO_EXTRA_PORTS presents with the device descriptions of a board or a BLE dongle. Message
// boxes and the file dialog are answered by a stand-in for the user that keeps what they showed.

#include <QAbstractButton>
#include <QByteArrayList>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "Dialogs.h"
#include "EmuBoard.h"
#include "MainWindow.h"
#include "PortList.h"
#include "QTXB.h"

namespace window_test {

constexpr const char* board_description = "NRV TXB";
constexpr const char* dongle_description = "NRV BLE Dongle";

// Keeps every box the window runs and answers it with its escape or only button; `during_box`
// runs while a box is up, as the user's reading time.
class UserStandIn : public Dialogs
{
public:
    struct Box
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QWidget* parent;
    };

    UserStandIn() { Dialogs::install(this); }
    ~UserStandIn() override { Dialogs::install(nullptr); }

    QAbstractButton* run(QMessageBox& box) override
    {
        boxes.push_back(Box{box.icon(), box.windowTitle(), box.text(), box.parentWidget()});
        if (during_box)
            during_box();
        return box.buttons().value(0);
    }

    QString open_file_name(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        file_dialogs << (caption + QLatin1Char('|') + folder + QLatin1Char('|') + filter);
        return chosen_file;
    }

    QString save_file_name(QWidget*, const QString& caption, const QString& proposal, const QString& filter, bool,
                           const QString&) override
    {
        file_dialogs << (caption + QLatin1Char('|') + proposal + QLatin1Char('|') + filter);
        return chosen_save_file;
    }

    std::vector<Box> boxes;
    std::function<void()> during_box;
    QStringList file_dialogs;
    QString chosen_file;
    QString chosen_save_file;
};

// Sets TRELMO_EXTRA_PORTS while it lives.
class ExtraPorts
{
public:
    explicit ExtraPorts(const QStringList& entries = {}) { set(entries); }
    ~ExtraPorts() { qunsetenv(PortList::extra_ports_variable); }
    void set(const QStringList& entries)
    {
        qputenv(PortList::extra_ports_variable, entries.join(QLatin1Char(':')).toLocal8Bit());
    }
    static QString entry(const QString& path, const char* description)
    {
        return description ? path + QLatin1Char('=') + QLatin1String(description) : path;
    }
};

template <class T>
T* child(QObject* window, const char* name)
{
    T* found = window->findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no widget %s", name);
    return found;
}

inline QString status_text(MainWindow& window)
{
    return window.statusBar()->currentMessage();
}

inline QImage icon_image(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

inline QImage resource_image(const char* name)
{
    return icon_image(QIcon(QStringLiteral(":/files/") + QLatin1String(name)));
}

// Waits until the board object has taken in everything the board had sent before the call,
// however far behind a busy machine leaves it: the board answers in order, so once the answer
// to a later request is in, so is all that came before it.
inline bool earlier_messages_taken(QTXB& txb, int timeout_ms)
{
    QSignalSpy answered(&txb, &QTXB::board_firmware_received);
    txb.request_firmware_version();
    return answered.wait(timeout_ms);
}

// "cmd sub payload" of frames, for comparing what reached a board.
inline QByteArrayList described(const QList<EmuFrame>& frames)
{
    QByteArrayList list;
    for (const EmuFrame& frame : frames)
        list << frame.describe();
    return list;
}

inline EmuFrame frame(uint8_t cmd, uint8_t sub, const QByteArray& payload = QByteArray())
{
    return EmuFrame{cmd, sub, payload};
}

// The seven requests of every connect, in order.
inline QList<EmuFrame> opening_requests()
{
    return {frame('S', 'N'),
            frame('M', 'B'),
            frame(0xFF, 0x18),
            frame('M', 'b'),
            frame('m', 'A'),
            frame('S', 'U', QByteArray(1, char(10))),
            frame(0x97, 0x01)};
}

// Started emulated boards.
class Boards
{
public:
    EmuBoard& add()
    {
        boards.push_back(std::make_unique<EmuBoard>());
        QString error;
        if (!boards.back()->start(&error))
            qWarning("emulated board: %s", qPrintable(error));
        return *boards.back();
    }
    EmuBoard& operator[](size_t index) { return *boards[index]; }

private:
    std::vector<std::unique_ptr<EmuBoard>> boards;
};

}  // namespace window_test
