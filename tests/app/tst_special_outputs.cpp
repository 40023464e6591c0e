// Names given for files the window writes, through the real window: a FIFO or a folder where a
// file is to be saved is refused with its reason before anything opens it, so the window does
// not wait for a reader that never comes, and nothing is written or asked of the board.
#include <QtTest>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

#include "DropWindow.h"
#include "EmuRecordFile.h"
#include "FifoGuard.h"
#include "QChartViewWithScrollBar.h"
#include "QTXB.h"

using namespace drop_test;

namespace {

// The working folder while it lives: the window makes its "Record" and "Calibration" there.
struct WorkingFolder
{
    explicit WorkingFolder(const QString& path) { QDir::setCurrent(path); }
    ~WorkingFolder() { QDir::setCurrent(previous); }
    QString previous = QDir::currentPath();
};

// The user's stand-in, who also picks a folder, and names a file of its own for each save
// dialog but the first.
struct FolderPicker : UserStandIn
{
    QString existing_folder(QWidget*, const QString&, const QString&) override { return chosen_folder; }
    QString save_file_name(QWidget* parent, const QString& caption, const QString& proposal, const QString& filter,
                           bool confirm, const QString& selected) override
    {
        const QString first = UserStandIn::save_file_name(parent, caption, proposal, filter, confirm, selected);
        return file_dialogs.size() == 1 ? first : chosen_folder + QStringLiteral("/other%1.csv").arg(file_dialogs.size());
    }
    QString chosen_folder;
};

// Makes a widget usable as a connected board would, its parents too.
void enable(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        widget->setEnabled(true);
}

const QString other_reason = QStringLiteral("it is a FIFO, a device or a socket, not a regular file");
const QString folder_reason = QStringLiteral("it is a folder");

}  // namespace

class TestSpecialOutputs : public QObject
{
    Q_OBJECT

private slots:
    // Each output given a FIFO, a folder or a device of the name it asks for; the box that says
    // why, with the file named in it.
    void special_file_as_output_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("name");   // the special file, in the window's folder
        QTest::addColumn<QString>("kind");   // "fifo", "folder", or "device" (a link to /dev/null)
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");   // %1: the file's path, %2: the reason
        const QString cannot_write = QStringLiteral("Cannot write %1: %2.");
        QTest::newRow("recording, Overwrite on, FIFO") << "record" << "run.csv" << "fifo" << "saving data" << cannot_write;
        QTest::newRow("recording, Overwrite on, a folder")
            << "record" << "run.csv" << "folder" << "saving data" << cannot_write;
        QTest::newRow("recording, Overwrite on, a device") << "record" << "run.csv" << "device" << "saving data" << cannot_write;
        QTest::newRow("record-file export, FIFO")
            << "export" << "data.csv" << "fifo" << "Export failed" << cannot_write;
        QTest::newRow("register file, FIFO")
            << "klrc" << "map.klrc" << "fifo" << "Save sensor registery" << cannot_write;
        QTest::newRow("chart picture, FIFO") << "picture" << "gyro.png" << "fifo" << "Save chart as an image"
                                             << "The chart picture could not be saved to %1: %2";
        QTest::newRow("chart data, a folder") << "chart csv" << "gyro.csv" << "folder"
                                              << "Save chart data as a CSV file"
                                              << "The chart data could not be saved to %1: %2";
        QTest::newRow("calibration settings, FIFO") << "calibration" << "Cal.bin" << "fifo" << "File problem"
                                                    << cannot_write;
        QTest::newRow("card file, FIFO") << "card" << "REC1.klr" << "fifo" << "file download"
                                         << "The card's file \"REC1\" cannot be saved on the PC: \"%1\": %2.";
    }
    void special_file_as_output()
    {
        QFETCH(QString, place);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const bool fifo = kind == QLatin1String("fifo");
        QFETCH(QString, title);
        QFETCH(QString, text);
        QTemporaryDir dir;
        WorkingFolder folder(dir.path());
        ExtraPorts extra({QStringLiteral("/tmp/trelmo-absent=NRV TXB")});
        FolderPicker user;
        MainWindow w;
        w.resize(1500, 1000);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy sent(w.txb, &QTXB::Write);

        // A record file to export, loaded before the special file is there.
        if (place == QLatin1String("export")) {
            EmuRecordFile::Recording recording;
            recording.duration_s = 0.2;
            recording.rate_hz = 200;
            const QString klr = dir.filePath(QStringLiteral("run.klr"));
            QVERIFY(EmuRecordFile::write(klr, recording));
            child<QTabWidget>(&w, "tabWidget_charts")->setCurrentIndex(6);
            user.chosen_file = klr;
            QTest::mouseClick(child<QPushButton>(&w, "pushButton_load_klr"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(&w, "pushButton_load_klr")->isEnabled() &&
                                         child<QWidget>(&w, "groupBox_load_save_draw")->isVisible(),
                                     60000);
            user.boxes.clear();
            user.file_dialogs.clear();
        }

        const QString path = dir.filePath(name);
        std::unique_ptr<FifoGuard> guard;
        if (fifo) {
            guard = std::make_unique<FifoGuard>(path, FifoGuard::Waits::Writer);
            QVERIFY(guard->made);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            if (!QFileInfo::exists(QStringLiteral("/dev/null")))
                QSKIP("needs /dev/null");
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        }
        user.chosen_save_file = path;
        user.chosen_folder = dir.path();

        if (place == QLatin1String("record")) {
            auto* edit = child<QLineEdit>(&w, "lineEdit_address_data");
            enable(edit);
            edit->setText(path);
            child<QCheckBox>(&w, "checkBox_overwrite")->setChecked(true);
            enable(child<QPushButton>(&w, "pushButton_start"));
            QTest::mouseClick(child<QPushButton>(&w, "pushButton_start"), Qt::LeftButton);
            QVERIFY(!w.txb->recording);
        } else if (place == QLatin1String("export")) {
            QTest::mouseClick(child<QPushButton>(&w, "pushButton_load_save"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!w.export_running && !user.boxes.empty(), 60000);
        } else if (place == QLatin1String("klrc")) {
            child<QTabWidget>(&w, "tabWidget_conf_reg")->setCurrentIndex(1);
            enable(child<QPushButton>(&w, "pushButton_save_registery"));
            QTest::mouseClick(child<QPushButton>(&w, "pushButton_save_registery"), Qt::LeftButton);
        } else if (place == QLatin1String("picture") || place == QLatin1String("chart csv")) {
            child<QTabWidget>(&w, "tabWidget_charts")->setCurrentIndex(1);
            auto* gyro = child<QChartViewWithScrollBar>(&w, "chartView_fv_gyro");
            // A view is saved while it shows a line.
            gyro->show_series(0);
            gyro->series[0]->replace(QList<QPointF>{{0, 1}, {1, 2}});
            QTRY_VERIFY(gyro->frame->isVisible());
            QTest::keyClick(gyro, place == QLatin1String("picture") ? Qt::Key_S : Qt::Key_C, Qt::ControlModifier);
        } else if (place == QLatin1String("calibration")) {
            auto* download = child<QPushButton>(&w, "pushButton_calibration_download");
            enable(download);
            QTest::mouseClick(download, Qt::LeftButton);
        } else {
            auto* files = child<QListWidget>(&w, "listWidget_files");
            enable(files);
            files->addItem(QStringLiteral("REC1"));
            files->setCurrentRow(0);
            auto* download = child<QPushButton>(&w, "pushButton_download_sd");
            enable(download);
            QTest::mouseClick(download, Qt::LeftButton);
        }

        if (guard)
            QVERIFY2(!guard->released(), "the FIFO was opened for writing, and its open waited for a reader");
        QVERIFY(!QFileInfo(path).isFile());
        QVERIFY(kind != QLatin1String("folder") || QDir(path).isEmpty());
        QCOMPARE(user.boxes.size(), size_t(1));
        QCOMPARE(user.boxes.front().icon, QMessageBox::Warning);
        QCOMPARE(user.boxes.front().title, title);
        QCOMPARE(user.boxes.front().text, text.arg(path, kind == QLatin1String("folder") ? folder_reason : other_reason));
        // The board is not asked for what could not be saved.
        QCOMPARE(sent.count(), 0);
    }
};

QTEST_MAIN(TestSpecialOutputs)
#include "tst_special_outputs.moc"
