// A record file of any content, loaded by a file-mode board object and then exported to CSV
// the way the main window does it: the same object reads the file again with the export flag
// and the three file names set. Each pass must end (FileLoaded) within a generous time, the
// export's files must be closed by then, and the sample lists must stay aligned with their
// time lists.

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstddef>
#include <cstdint>

#include "FuzzApp.h"
#include "QTXB.h"
#include "SeriesCheck.h"

namespace {

QTemporaryDir* folder = nullptr;

// One load of `path`; false when it did not end in time.
bool load(QTXB& txb, const QString& path, bool export_csv)
{
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&txb, &QTXB::FileLoaded, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!txb.load_record_file(path, export_csv))
        FuzzApp::fail("a load was refused on an idle board object");
    if (!ended)
        loop.exec();
    // The reader thread deletes itself once it has finished; let that happen here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ended;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    FuzzApp::init((*argv)[0]);
    folder = new QTemporaryDir;
    if (!folder->isValid())
        FuzzApp::fail("no temporary folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = folder->filePath(QStringLiteral("input.klr"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            FuzzApp::fail("cannot write the input file");
    }

    QTXB txb(1);
    if (!load(txb, path, false))
        FuzzApp::fail("loading a record file did not end");
    SeriesCheck::verify(txb);

    txb.data_file_name = folder->filePath(QStringLiteral("Exported_Data.csv"));
    txb.interrupt_file_name = folder->filePath(QStringLiteral("Exported_Interrupts.csv"));
    txb.magnet_file_name = folder->filePath(QStringLiteral("Exported_Magnet.csv"));
    txb.record_interrupts = true;
    txb.record_magnet = true;
    if (!load(txb, path, true))
        FuzzApp::fail("exporting a record file did not end");
    if (txb.recording || txb.data_writer || txb.interrupt_writer || txb.magnet_writer)
        FuzzApp::fail("an export left its files open");
    SeriesCheck::verify(txb);
    return 0;
}
