// Download of a 10 MB and of a 100 MB card file through the window from the emulated board on a
// pseudo-terminal: the serial port, parser, relay thread, board object and the window's
// download, as a user's click drives them.
//
// Prints for each: wall time, the GUI thread's CPU seconds per MB, and how far the peak resident
// memory rose above what the process held when the download started (the emulated card's files
// are already in memory then). Targets: the 100 MB download's rise is less than 16 MiB above the
// 10 MB one's, and the GUI thread spends at most 0.1 s of CPU per MB. Beside them, measured in the
// same run, a bare write of the same bytes in 512-byte pieces, and the ratio. A sanitizer build's
// figures say little: AddressSanitizer keeps freed memory in quarantine and slows every step.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>

#include "BenchClock.h"
#include "Dialogs.h"
#include "EmuBoard.h"
#include "EmuSdService.h"
#include "MainWindow.h"
#include "PortList.h"
#include "QSerialPortAsync.h"

namespace {

class Folder : public Dialogs
{
public:
    QString existing_folder(QWidget*, const QString&, const QString&) override { return folder; }
    QString folder;
};

QByteArray card_bytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t x = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

bool wait_for(const std::function<bool()>& done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct Figures
{
    double wall = 0;
    double gui_cpu_per_mb = 0;
    double peak_rise_mib = 0;
    bool exact = false;
};

Figures download(MainWindow& w, QListWidget* list, int row, const QByteArray& data, const QString& folder)
{
    Figures f;
    auto* label = w.findChild<QLabel*>(QStringLiteral("label_sd_info"));
    auto* button = w.findChild<QPushButton*>(QStringLiteral("pushButton_download_sd"));
    list->setCurrentRow(row);
    const QString name = list->currentItem()->text();
    const QString success = QStringLiteral("File downloaded successfully. (") + name + QStringLiteral(".klr)");
    QFile::remove(folder + QLatin1Char('/') + name + QStringLiteral(".klr"));

    wait_for([] { return false; }, 200);
    reset_peak();
    const double start_mib = resident_mib();
    QElapsedTimer clock;
    clock.start();
    const double cpu_start = thread_cpu_seconds();
    button->click();
    const bool done = wait_for([&] { return label->text() == success || label->text() == QLatin1String("Download failed."); },
                               30 * 60 * 1000);
    f.wall = double(clock.nsecsElapsed()) * 1e-9;
    f.gui_cpu_per_mb = (thread_cpu_seconds() - cpu_start) / (double(data.size()) / 1e6);
    f.peak_rise_mib = peak_mib() - start_mib;

    QFile saved(folder + QLatin1Char('/') + name + QStringLiteral(".klr"));
    f.exact = done && label->text() == success && saved.open(QIODevice::ReadOnly) && saved.readAll() == data;
    return f;
}

// The least a download must do on the GUI thread: the same bytes written to a file in the
// card's 512-byte sectors, with no port, parser or window in between.
Figures bare_write(const QByteArray& data, const QString& folder)
{
    Figures f;
    const QString path = folder + QStringLiteral("/bare.klr");
    reset_peak();
    const double start_mib = resident_mib();
    QElapsedTimer clock;
    clock.start();
    const double cpu_start = thread_cpu_seconds();
    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (qsizetype at = 0; written && at < data.size(); at += 512) {
        const qsizetype length = std::min<qsizetype>(512, data.size() - at);
        written = file.write(data.constData() + at, length) == length;
    }
    file.close();
    f.wall = double(clock.nsecsElapsed()) * 1e-9;
    f.gui_cpu_per_mb = (thread_cpu_seconds() - cpu_start) / (double(data.size()) / 1e6);
    f.peak_rise_mib = peak_mib() - start_mib;
    f.exact = written && QFileInfo(path).size() == data.size();
    QFile::remove(path);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QApplication app(argc, argv);

    EmuBoard board;
    QString error;
    if (!board.start(&error)) {
        std::printf("emulated board: %s\n", qPrintable(error));
        return 1;
    }
    const QByteArray small = card_bytes(10 * 1000 * 1000);
    const QByteArray large = card_bytes(100 * 1000 * 1000);
    const QByteArray warm_up = card_bytes(1000 * 1000);
    board.sd().set_files({{"REC_001", warm_up}, {"REC_010", small}, {"REC_100", large}});
    qputenv(PortList::extra_ports_variable, (board.port_path() + QStringLiteral("=NRV TXB")).toLocal8Bit());

    QTemporaryDir dir;
    Folder folder;
    folder.folder = dir.path();
    Dialogs::install(&folder);

    auto w = std::make_unique<MainWindow>();
    w->show();
    w->findChild<QTabWidget*>(QStringLiteral("tabWidget_tools"))->setCurrentIndex(tools_tab_sd);
    w->findChild<QPushButton*>(QStringLiteral("pushButton_connect"))->click();
    auto* list = w->findChild<QListWidget*>(QStringLiteral("listWidget_files"));
    w->findChild<QPushButton*>(QStringLiteral("pushButton_refresh_sd"))->click();
    if (!w->serial->isOpen() || !wait_for([&] { return list->count() == 3; }, 30000)) {
        std::printf("the window did not list the card's files\n");
        return 1;
    }

    // The first download pays for what the window does once (first paints, first allocations).
    download(*w, list, 0, warm_up, dir.path());
    const Figures f10 = download(*w, list, 1, small, dir.path());
    const Figures f100 = download(*w, list, 2, large, dir.path());
    for (const auto& [size, f] : {std::pair<int, const Figures&>{10, f10}, {100, f100}}) {
        std::printf("%3d MB download: %s, %.2f s wall (%.2f MB/s), GUI thread %.4f s CPU per MB, peak resident +%.1f MiB\n",
                    size, f.exact ? "byte-exact" : "FAILED", f.wall, size / f.wall, f.gui_cpu_per_mb, f.peak_rise_mib);
    }
    // Baseline, same run: the bare sector-by-sector write of the same bytes.
    const Figures b10 = bare_write(small, dir.path());
    const Figures b100 = bare_write(large, dir.path());
    for (const auto& [size, f, b] : {std::tuple<int, const Figures&, const Figures&>{10, f10, b10}, {100, f100, b100}}) {
        std::printf("%3d MB baseline (bare 512-byte writes): %s, GUI thread %.4f s CPU per MB, peak resident +%.1f MiB;"
                    " ratio of CPU per MB %.1f\n",
                    size, b.exact ? "written" : "FAILED", b.gui_cpu_per_mb, b.peak_rise_mib,
                    b.gui_cpu_per_mb > 0 ? f.gui_cpu_per_mb / b.gui_cpu_per_mb : 0.0);
    }
    const double growth = f100.peak_rise_mib - f10.peak_rise_mib;
    std::printf("peak rise from 10 MB to 100 MB: %+.1f MiB (target < 16 MiB): %s\n", growth, growth < 16 ? "met" : "MISSED");
    const double worst_cpu = std::max(f10.gui_cpu_per_mb, f100.gui_cpu_per_mb);
    std::printf("GUI thread CPU per MB: %.4f s (target <= 0.1 s): %s\n", worst_cpu, worst_cpu <= 0.1 ? "met" : "MISSED");

    Dialogs::install(nullptr);
    w.reset();
    board.stop();
    return f10.exact && f100.exact ? 0 : 1;
}
