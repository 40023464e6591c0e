#pragma once

// Test support: the real main window in a working folder of its own, in front of an emulated
// board, with its calibration tab shown as a detection shows it, and a stand-in for the user
// that answers boxes and save dialogs and keeps what the window asked of the desktop.

#include <QtTest>

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include "../app/BoardWindow.h"
#include "Dialogs.h"
#include "EmuBoard.h"
#include "EmuSensorService.h"
#include "MainWindow.h"
#include "QScanner.h"
#include "QSerialPortAsync.h"

namespace calibration_window_test {

class TabUser : public Dialogs
{
public:
    struct Box
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    TabUser() { Dialogs::install(this); }
    ~TabUser() override { Dialogs::install(nullptr); }

    QAbstractButton* run(QMessageBox& box) override
    {
        boxes << Box{box.icon(), box.windowTitle(), box.text()};
        return box.buttons().value(0);
    }
    QString save_file_name(QWidget*, const QString& caption, const QString& proposal, const QString& filter, bool,
                           const QString&) override
    {
        save_dialogs << (caption + QLatin1Char('|') + proposal + QLatin1Char('|') + filter);
        return save_answers.isEmpty() ? QString() : save_answers.takeFirst();
    }
    bool open_url(const QUrl& url) override
    {
        opened << url;
        return true;
    }

    bool showed(QMessageBox::Icon icon, const QString& title, const QString& text) const
    {
        for (const Box& box : boxes)
            if (box.icon == icon && box.title == title && box.text == text)
                return true;
        return false;
    }
    QString last_text() const { return boxes.isEmpty() ? QString() : boxes.last().text; }

    QList<Box> boxes;
    QStringList save_dialogs;
    QStringList save_answers;  // in turn; none left: cancelled
    QList<QUrl> opened;
};

class CalibrationWindow
{
public:
    CalibrationWindow()
        : previous(QDir::currentPath())
        , board(boards.add())
        , extra({window_test::ExtraPorts::entry(board.port_path(), window_test::board_description)})
    {
        QDir::setCurrent(folder.path());
        // The program's settings (the calibration list's check marks among them) in the test's
        // folder, never the user's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath(QStringLiteral("settings")));
        open_window();
    }

    ~CalibrationWindow()
    {
        window.reset();
        QDir::setCurrent(previous);
    }

    // The window closed and the program started again in the same folder, as a user does
    // between two rounds.
    void restart()
    {
        window.reset();
        open_window();
    }

    template <class T>
    T* widget(const char* name) const
    {
        return window_test::child<T>(window.get(), name);
    }
    QListWidget* recordings() const { return widget<QListWidget>("listWidget_calibration_files"); }
    QListWidget* settings_files() const { return widget<QListWidget>("listWidget_calibration_bins"); }
    void click(const char* name) { QTest::mouseClick(widget<QPushButton>(name), Qt::LeftButton); }
    // Opens a page of the charts' tabs as the user does, by a click on its tab.
    void click_tab(int index)
    {
        QTabBar* bar = widget<QTabWidget>("tabWidget_charts")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }
    QString status() const { return window_test::status_text(*window); }

    static QString calibration_folder() { return QDir::currentPath() + QStringLiteral("/Calibration"); }
    static QString calibration_path(const QString& name) { return calibration_folder() + QLatin1Char('/') + name; }
    static bool write_file(const QString& name, const QByteArray& bytes)
    {
        QFile file(calibration_path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    static QByteArray read_file(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // The window is up and its start-up scan over; the calibration tab is shown and current,
    // as a detection of a sensor with a three-axis accelerometer leaves it.
    bool up()
    {
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        if (!QTest::qWaitFor([this] { return window->scanner->done; }, 20000))
            return false;
        auto* tabs = widget<QTabWidget>("tabWidget_charts");
        tabs->setTabVisible(5, true);
        tabs->setCurrentIndex(5);
        window->statusBar()->clearMessage();
        return true;
    }

    // Connects to the emulated board with the part fitted and waits until the board object has
    // its sensor; the family and model combos hold the part as the detection fills them. A
    // model_text replaces the model's text in its combo once the detection has filled it, as a
    // catalogue entry of that text would show.
    bool connect_with_sensor(const QString& family, const QString& model, const QString& model_text = QString())
    {
        if (!board.sensor().set_sensor(family, {model}) || !up())
            return false;
        widget<QComboBox>("comboBox_family")->addItem(family);
        widget<QComboBox>("comboBox_sensor")->addItem(model);
        click("pushButton_connect");
        if (!window->serial->isOpen() || !board.wait_for_host_frames(7))
            return false;
        if (!QTest::qWaitFor(
                [this] { return window->txb->sensor && window->txb->sensor_state == Sensor_Detect_Status::Detected; },
                20000))
            return false;
        if (!model_text.isEmpty()) {
            auto* models = widget<QComboBox>("comboBox_sensor");
            models->setItemText(models->currentIndex(), model_text);
        }
        // The connect shows the first chart page; the user opens the calibration tab again.
        widget<QTabWidget>("tabWidget_charts")->setCurrentIndex(5);
        return true;
    }

    // Clicks an item as the user does, through the window, so the cursor is where the click is.
    void click_item(QListWidget* list, int row, Qt::MouseButton button)
    {
        // A layout still pending (a run's end hides the progress bar) would move the list.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // On the part of the item the list shows: a long name runs past its right edge.
        const QRect shown = list->visualItemRect(list->item(row)).intersected(list->viewport()->rect());
        const QPoint at = list->viewport()->mapTo(window.get(), shown.center());
        QTest::mouseMove(window->windowHandle(), at);
        QTest::mousePress(window->windowHandle(), button, Qt::NoModifier, at);
        QTest::mouseRelease(window->windowHandle(), button, Qt::NoModifier, at);
    }
    // True when the click made the item the one selected.
    bool select(QListWidget* list, int row)
    {
        click_item(list, row, Qt::LeftButton);
        return list->currentItem() == list->item(row) && list->selectedItems().size() == 1;
    }
    void right_click(QListWidget* list, int row) { click_item(list, row, Qt::RightButton); }

    // Everything the window sent so far has reached the board: a state request sent last
    // arrives after it.
    bool sent_all()
    {
        const int before = calibration_frames(0x01);
        window->txb->request_calibration_state();
        return QTest::qWaitFor([&] { return calibration_frames(0x01) > before; }, 10000);
    }

    // Frames of one calibration command the host sent (0x00 upload or download, 's' identity).
    int calibration_frames(uint8_t sub) const
    {
        int n = 0;
        for (const EmuFrame& frame : board.host_frames())
            n += frame.cmd == 0x97 && frame.sub == sub;
        return n;
    }

private:
    void open_window()
    {
        window = std::make_unique<MainWindow>();
        window->resize(1400, 1000);
        window->show();
    }

public:
    QTemporaryDir folder;
    QString previous;
    TabUser user;
    window_test::Boards boards;
    EmuBoard& board;
    window_test::ExtraPorts extra;
    std::unique_ptr<MainWindow> window;
};

}  // namespace calibration_window_test
