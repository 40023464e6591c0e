#pragma once

// Test support: the real main window in a temporary working folder, with a stand-in for the user
// that answers file dialogs from a script and keeps every box, dialog and opened file.

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "Dialogs.h"
#include "Frame.h"
#include "MainWindow.h"
#include "QScanner.h"
#include "QSensors.h"
#include "QTXB.h"

namespace analysis_test {

class ScriptedUser : public Dialogs
{
public:
    struct Box
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    struct FileDialog
    {
        QString caption;
        QString proposal;  // or the folder of an open dialog
        QString filter;
        bool confirm_overwrite;
        QString selected_filter;
    };

    ScriptedUser() { Dialogs::install(this); }
    ~ScriptedUser() override { Dialogs::install(nullptr); }

    QAbstractButton* run(QMessageBox& box) override
    {
        boxes.append(Box{box.icon(), box.windowTitle(), box.text()});
        return box.buttons().value(0);
    }
    QString save_file_name(QWidget*, const QString& caption, const QString& proposal, const QString& filter,
                           bool confirm_overwrite, const QString& selected_filter) override
    {
        save_dialogs.append(FileDialog{caption, proposal, filter, confirm_overwrite, selected_filter});
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString open_file_name(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        open_dialogs.append(FileDialog{caption, folder, filter, true, QString()});
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString existing_folder(QWidget*, const QString& caption, const QString& folder) override
    {
        open_dialogs.append(FileDialog{caption, folder, QString(), false, QString()});
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    bool open_url(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }

    QStringList titles() const
    {
        QStringList list;
        for (const Box& box : boxes)
            list << box.title;
        return list;
    }

    QStringList answers;  // the names the dialogs return, in turn; none left: cancelled
    QList<Box> boxes;
    QList<FileDialog> save_dialogs;
    QList<FileDialog> open_dialogs;
    QList<QUrl> opened;
};

// The window in a folder of its own, which is the working folder while it lives.
struct AnalysisWindow
{
    AnalysisWindow()
        : previous(QDir::currentPath())
    {
        QDir::setCurrent(folder.path());
        window = std::make_unique<MainWindow>();
        window->resize(1500, 1100);
        window->show();
        // The port scan a new window starts ends with its report in the status bar: the
        // messages a test looks for come after it.
        if (!QTest::qWaitFor([this] { return window->scanner->done; }, 20000))
            qWarning("the port scan did not end");
    }
    ~AnalysisWindow()
    {
        window.reset();
        QDir::setCurrent(previous);
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    template <class T>
    T* child(const char* name) const
    {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found)
            qWarning("no widget %s", name);
        return found;
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QCheckBox* box(const char* name) const { return child<QCheckBox>(name); }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    QString label(const char* name) const { return child<QLabel>(name)->text(); }
    QString status() const { return window->statusBar()->currentMessage(); }

    // Clicks a button as the user does; false when it is not there to click. Check boxes and
    // radio buttons react only on their mark and text, and a layout may stretch them wider than
    // that, so they are clicked on the mark.
    bool click(const char* name)
    {
        QAbstractButton* b = child<QAbstractButton>(name);
        if (!b || !b->isEnabled())
            return false;
        const bool marked = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, marked ? QPoint(5, b->height() / 2) : b->rect().center());
        return true;
    }

    // The live board as a connection leaves it: a detected sensor of type 2 (three accelerometer
    // axes, two interrupt lines) and the record tab's buttons usable.
    void attach_sensor()
    {
        QTXB& txb = *window->txb;
        auto* sensor = new QSensors;
        sensor->type = 2;
        sensor->accel_axes = 0x07;
        sensor->accel_axis_count = 3;
        sensor->interrupt_mask = 0x03;
        sensor->samples_per_packet = 1;
        sensor->accel_scale = 0.01;
        delete txb.sensor;
        txb.sensor = sensor;
        txb.sensor_state = Sensor_Detect_Status::Detected;
    }
    void enable_record_tab()
    {
        child<QWidget>("tabWidget_tools")->setEnabled(true);
        child<QWidget>("scrollArea_record")->setEnabled(true);
        button("pushButton_start")->setEnabled(true);
        box("checkBox_auto_label")->setEnabled(true);
        box("checkBox_overwrite")->setEnabled(true);
        box("checkBox_record_ints")->setEnabled(true);
        box("checkBox_record_magnet")->setEnabled(true);
        edit("lineEdit_address_data")->setEnabled(true);
    }

    // One board message through the live board's parser and relay, as the port delivers it.
    void receive(uint8_t cmd, uint8_t sub, const QByteArray& payload)
    {
        QByteArray bytes;
        if (Frame::build(cmd, sub, payload, bytes))
            window->txb->parser.parse(bytes);
    }

    QTemporaryDir folder;
    QString previous;
    ScriptedUser user;
    std::unique_ptr<MainWindow> window;
};

inline QByteArray le(uint64_t value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

inline QByteArray magnet_payload(uint32_t ticks, int16_t x, int16_t y, int16_t z, int16_t temperature)
{
    return le(ticks, 4) + le(uint16_t(x), 2) + le(uint16_t(y), 2) + le(uint16_t(z), 2) + le(uint16_t(temperature), 2);
}

inline QStringList file_lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<missing>")};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The first row of a CSV file that is not as many numbers as its header has names, each with a
// decimal point or none (a decimal comma would part a number in two); empty when there is none.
inline QString row_not_in_numbers(const QString& path)
{
    const QStringList lines = file_lines(path);
    if (lines.size() < 2)
        return lines.value(0, QStringLiteral("<empty>"));
    const qsizetype fields = lines[0].count(QLatin1Char(',')) + 1;
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const QStringList row = lines[k].split(QLatin1Char(','));
        if (row.size() != fields
            || !std::all_of(row.cbegin(), row.cend(), [](const QString& f) { return number.match(f).hasMatch(); }))
            return lines[k];
    }
    return QString();
}

}  // namespace analysis_test
