#pragma once

// Test support: files dragged and dropped onto the real window as a desktop sends them (URL
// mime data), the window connected to an emulated board, and what the board received while
// the window did one thing.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QUrl>

#include <functional>
#include <memory>

#include "BoardWindow.h"
#include "QSerialPortAsync.h"

namespace drop_test {

using namespace window_test;

inline QList<QUrl> file_urls(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

// What a desktop drag carries: the URLs, and `text` as plain text when given.
inline void fill_drag_data(QMimeData& data, const QList<QUrl>& urls, const QString& text)
{
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
}

// Whether the window takes a drag of these URLs (and of `text`).
inline bool drag_enter(QWidget& window, const QList<QUrl>& urls, const QString& text = QString())
{
    QMimeData data;
    fill_drag_data(data, urls, text);
    QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

// Drags these URLs onto the window and drops them there, as the desktop does: the drop reaches
// the window only when it took the drag. Whether it took the drop.
inline bool drop(QWidget& window, const QList<QUrl>& urls, const QString& text = QString())
{
    if (!drag_enter(window, urls, text))
        return false;
    QMimeData data;
    fill_drag_data(data, urls, text);
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

inline bool drop_files(QWidget& window, const QStringList& paths)
{
    return drop(window, file_urls(paths));
}

// A file of `bytes` in `dir` (sub-folders made as needed); its path.
inline QString file_in(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes = "x")
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

// A data recording as the PC recording writes it: time and three acceleration columns of
// `rows` samples at 100 Hz.
inline QByteArray recording_csv(int rows)
{
    QByteArray text = "Time(s),Ax(m/s2),Ay(m/s2),Az(m/s2)\n";
    for (int i = 0; i < rows; ++i) {
        const double t = i * 0.01;
        text += QByteArray::number(t, 'f', 3) + ',' + QByteArray::number(0.01 * ((i * 7) % 13), 'f', 4) + ',' +
                QByteArray::number(0.02 * ((i * 5) % 11), 'f', 4) + ',' +
                QByteArray::number(9.78 + 0.01 * ((i * 3) % 7), 'f', 4) + '\n';
    }
    return text;
}

// The window in front of one emulated board, connected through its connect button.
struct ConnectedWindow
{
    ConnectedWindow()
        : board(boards.add())
        , extra({ExtraPorts::entry(board.port_path(), board_description)})
        , window(std::make_unique<MainWindow>())
    {
    }

    template <class T> T* widget(const char* name) { return child<T>(window.get(), name); }

    // Connected, the opening requests answered and the sensor detected.
    bool connect()
    {
        QTest::mouseClick(widget<QPushButton>("pushButton_connect"), Qt::LeftButton);
        if (!window->serial->isOpen() || !board.wait_for_host_frames(7))
            return false;
        return QTest::qWaitFor(
            [this] {
                return window->txb->sensor && window->txb->firmware_received &&
                       widget<QLabel>("label_txb_bl_info")->text() == QLatin1String("TXB is in Normal Mode.");
            },
            10000);
    }

    // The frames the host sent while `action` ran, the battery requests of the tick left out.
    // A firmware request sent after it marks the end, so nothing is waited for by the clock.
    QList<EmuFrame> frames_sent_by(const std::function<void()>& action)
    {
        const int before = board.host_frame_count();
        action();
        window->txb->request_firmware_version();
        const EmuFrame marker = frame('M', 'B');
        QList<EmuFrame> sent;
        if (!QTest::qWaitFor([&] { return board.host_frames().mid(before).contains(marker); }, 10000))
            return {frame(0, 0, "no marker")};
        for (const EmuFrame& received : board.host_frames().mid(before)) {
            if (received == marker)
                break;
            if (!(received == frame('M', 'b')))
                sent << received;
        }
        return sent;
    }

    QList<EmuFrame> frames_of_tools_tab(int index)
    {
        auto* tools = widget<QTabWidget>("tabWidget_tools");
        // Coming from another tab, so that the switch is a change (tab 0 asks for nothing).
        tools->setCurrentIndex(index == 0 ? 4 : 0);
        frames_sent_by([] {});
        return frames_sent_by([&] { tools->setCurrentIndex(index); });
    }

    UserStandIn user;
    Boards boards;
    EmuBoard& board;
    ExtraPorts extra;
    std::unique_ptr<MainWindow> window;
};

}  // namespace drop_test
