// Runs the emulated board by hand, for trying the program without hardware:
//
//     trelmo_board_emulator [--family NAME] [--model NAME] [--key-file PATH | --session-key-file PATH]
//                           [--firmware-file PATH] [--card-files N] [--answer-writes] [--link-delay MS]
//                           [--turning | --calibration DEGC | --ramp] [--end-with-parent] [LINK]
//     trelmo_board_emulator --help
//
// Prints the pseudo-terminal's path (or makes LINK a symbolic link to it), then prints every
// frame the program sends until interrupted. Once the program has sent its first frame the
// board streams the sensor's samples at the rate its registers or ADC rate say, its
// interrupt lines and the magnetometer while that is enabled, and follows what the program
// sets. --help lists the families and their models; --model defaults to the family's fitted
// one. Start the program with TRELMO_EXTRA_PORTS='<path or LINK>=NRV TXB' to have it listed as a board, '...=NRV BLE Dongle'
// as a BLE dongle, or with the bare path to have it found by probing. --key-file gives the boot loader the
// firmware key of that file (the program's key-file format); without it the boot loader has
// the emulator's own test key. --session-key-file is --key-file for a key made for this run
// alone: the board removes the file when it ends. --firmware-file PATH writes a small firmware
// file for the boot loader's key to PATH, for trying an update; when an update is confirmed,
// the board says whether it holds that file's image. --card-files N puts N recordings on the
// SD card, at most 5041: as many as the card's one file-list frame holds. --answer-writes has
// the board answer each register write with a values message of that register, which a board
// need not do: without it the program takes a setting it wrote where the write reached the
// board, and says so in its log. --link-delay MS delays what goes each way by MS milliseconds,
// as a slow link (a USB serial bridge, a radio) does.
//
// The sensor rests on a bench (1 g up, a little noise and vibration, about 25 degC, the earth's
// field); --turning turns it slowly; --calibration DEGC takes an IMU round after round
// through the static positions of a calibration at DEGC degC, with known errors that it
// prints; --ramp sends every channel's known ramp instead.
//
// --end-with-parent ends the board, as a stop signal does, once the process that started it is
// gone: a script that starts it beside the program leaves no board behind even when the script
// itself is killed and cannot stop it. A stop signal ends the board with status 0, but SIGINT
// (Ctrl-C) ends it by that signal, as a shell expects of a command that Ctrl-C stopped.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <unistd.h>

#include "../link/FirmwareImage.h"
#include "EmuBoard.h"
#include "EmuBootService.h"
#include "EmuCurrentService.h"
#include "EmuFittedModels.h"
#include "EmuLiveSensor.h"
#include "EmuMotion.h"
#include "EmuRegisterFileService.h"
#include "EmuSdService.h"
#include "EmuSensorService.h"

namespace {

const char* const usage_line =
    "usage: trelmo_board_emulator [--family NAME] [--model NAME] [--key-file PATH | --session-key-file PATH]\n"
    "                             [--firmware-file PATH] [--card-files N] [--answer-writes] [--link-delay MS]\n"
    "                             [--turning | --calibration DEGC | --ramp] [--end-with-parent] [LINK]\n";

void print_triad(const char* name, const Triad& v, double unit)
{
    std::printf("  %-34s %12.6g %12.6g %12.6g\n", name, v.x / unit, v.y / unit, v.z / unit);
}

// The errors the calibration motion reads through, for comparing with a calibration's result.
void print_calibration_truth(double temperature)
{
    const RecordingTruth truth = EmuMotion::calibration_truth(temperature);
    constexpr double degree = 0.017453292519943295;
    std::printf("calibration rounds at %g degC; errors at 25 degC and their change per degC:\n", temperature);
    print_triad("accelerometer bias (m/s2)", truth.accelerometer.bias, 1);
    print_triad("accelerometer bias slope (m/s2/degC)", truth.accelerometer.bias_slope, 1);
    print_triad("accelerometer scale error", truth.accelerometer.scale, 1);
    print_triad("accelerometer scale slope (1/degC)", truth.accelerometer.scale_slope, 1);
    print_triad("gyroscope bias (deg/s)", truth.gyroscope.bias, degree);
    print_triad("gyroscope bias slope (deg/s/degC)", truth.gyroscope.bias_slope, degree);
    print_triad("gyroscope scale error", truth.gyroscope.scale, 1);
    print_triad("gyroscope scale slope (1/degC)", truth.gyroscope.scale_slope, 1);
    std::fflush(stdout);
}

// What --firmware-file holds: four flash blocks of a fixed pattern, so that every run writes
// the same image.
QByteArray sample_firmware_image()
{
    return firmware_test::random_bytes(4 * 1024, 0x7e1f);
}

int usage()
{
    std::fprintf(stderr, "%s", usage_line);
    return 2;
}

int help()
{
    std::printf("%s", usage_line);
    std::printf("\n--card-files N: the SD card holds N recordings, REC_0001.klr on; at most %d, as many as its\n"
                "one file-list frame holds\n",
                EmuSdService::max_filled_files);
    std::printf("\nFamilies (--family) and their models (--model), the fitted one first:\n");
    for (const EmuFittedModels::Part& part : EmuFittedModels::all()) {
        QStringList models = EmuFittedModels::models(QLatin1String(part.family));
        models.removeAll(QLatin1String(part.model));
        models.prepend(QLatin1String(part.model));
        std::printf("  %-10s %s\n", part.family, qPrintable(models.join(QStringLiteral(", "))));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QString family = QStringLiteral("TVA6xx(D)");
    QString model;
    QString link;
    QString key_file;
    bool session_key = false;
    QString firmware_file;
    EmuLiveSensor::Signal signal = EmuLiveSensor::Signal::Bench;
    double calibration_temperature = 25;
    bool end_with_parent = false;
    bool answer_writes = false;
    int card_files = -1;  // the card as the board starts with it
    int link_delay_ms = 0;
    // Taken before anything can go wrong, so a parent that is gone already is seen as gone.
    const pid_t parent = ::getppid();
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if ((arg == QLatin1String("--family") || arg == QLatin1String("--model")) && i + 1 < argc)
            (arg == QLatin1String("--family") ? family : model) = QString::fromLocal8Bit(argv[++i]);
        else if ((arg == QLatin1String("--key-file") || arg == QLatin1String("--session-key-file")) && i + 1 < argc) {
            session_key = arg == QLatin1String("--session-key-file");
            key_file = QString::fromLocal8Bit(argv[++i]);
        }
        else if (arg == QLatin1String("--firmware-file") && i + 1 < argc)
            firmware_file = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--turning"))
            signal = EmuLiveSensor::Signal::Turning;
        else if (arg == QLatin1String("--card-files") && i + 1 < argc) {
            bool number = false;
            card_files = QString::fromLocal8Bit(argv[++i]).toInt(&number);
            if (!number || card_files < 0)
                return usage();
            if (card_files > EmuSdService::max_filled_files) {
                std::fprintf(stderr,
                             "--card-files %d: the card lists its files in one frame of at most %d bytes, %d a "
                             "name: at most %d files\n",
                             card_files, EmuFrame::max_payload, EmuSdService::filled_name_bytes,
                             EmuSdService::max_filled_files);
                return 2;
            }
        }
        else if (arg == QLatin1String("--end-with-parent"))
            end_with_parent = true;
        else if (arg == QLatin1String("--answer-writes"))
            answer_writes = true;
        else if (arg == QLatin1String("--link-delay") && i + 1 < argc) {
            bool number = false;
            link_delay_ms = QString::fromLocal8Bit(argv[++i]).toInt(&number);
            if (!number || link_delay_ms < 0)
                return usage();
        }
        else if (arg == QLatin1String("--ramp"))
            signal = EmuLiveSensor::Signal::Ramp;
        else if (arg == QLatin1String("--calibration") && i + 1 < argc) {
            bool number = false;
            calibration_temperature = QString::fromLocal8Bit(argv[++i]).toDouble(&number);
            if (!number || !std::isfinite(calibration_temperature))
                return usage();
            signal = EmuLiveSensor::Signal::Calibration;
        }
        else if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return help();
        else if (!arg.startsWith(QLatin1Char('-')) && link.isEmpty())
            link = arg;
        else
            return usage();
    }

    // Block the stop signals before the board's thread starts, so only the wait below sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    if (model.isEmpty())
        model = EmuFittedModels::of(family);
    if (model.isEmpty())
        model = family;

    EmuBoard board;
    EmuLiveSensor& live = board.add_service<EmuLiveSensor>();
    if (!live.fit(family, model))
        std::fprintf(stderr, "no sample stream: the program does not know the family \"%s\"\n", qPrintable(family));
    if (signal == EmuLiveSensor::Signal::Calibration) {
        live.set_calibration(calibration_temperature);
        print_calibration_truth(calibration_temperature);
    } else {
        live.set_signal(signal);
    }
    if (!board.sensor().set_sensor(family, {model})) {
        std::fprintf(stderr, "family or model name too long\n");
        return 2;
    }
    FirmwareKey boot_key = EmuBootService::test_key();
    if (!key_file.isEmpty()) {
        QString error;
        if (!boot_key.load(key_file, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
        board.boot().set_key(boot_key);
    }
    // Written before the link is made: whoever waits for the link finds the file.
    QByteArray sample_image;
    if (!firmware_file.isEmpty()) {
        sample_image = sample_firmware_image();
        if (!firmware_test::write_file(firmware_file, firmware_test::firmware_file(sample_image, boot_key))) {
            std::fprintf(stderr, "cannot write the firmware file %s\n", qPrintable(firmware_file));
            return 1;
        }
    }
    if (card_files >= 0)
        board.sd().fill_files(card_files);
    // A running current measurement reports twice a second.
    board.current().set_report_period(500);
    // A family without a register table of its own simply sends no register values.
    board.register_file().load_family(family);
    board.register_file().set_answers_writes(answer_writes);
    board.set_link_delay(link_delay_ms);
    board.set_host_frame_observer([&board, &sample_image, &firmware_file](const EmuFrame& frame) {
        std::printf("host: %s\n", frame.describe().constData());
        // Every block is written by the time an update is confirmed: the image decrypts to the
        // file's only where program and boot loader share the key.
        if (frame.cmd == 0xFF && frame.sub == 0x1C && !sample_image.isEmpty()) {
            const bool same = board.boot().decrypted_flash(uint32_t(sample_image.size())) == sample_image;
            std::printf(same ? "boot loader: the confirmed image is that of %s\n"
                             : "boot loader: the confirmed image is not that of %s\n",
                        qPrintable(firmware_file));
        }
        std::fflush(stdout);
    });
    QString error;
    if (!board.start(&error)) {
        std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }

    const QByteArray pty_path = board.port_path().toLocal8Bit();
    const QByteArray link_path = link.toLocal8Bit();
    if (!link.isEmpty()) {
        // Replace only a stale link from an earlier run, never another file.
        const QFileInfo existing(link);
        if (existing.isSymLink()) {
            ::unlink(link_path.constData());
        } else if (existing.exists()) {
            std::fprintf(stderr, "%s exists and is not a symbolic link\n", link_path.constData());
            return 1;
        }
        if (::symlink(pty_path.constData(), link_path.constData()) != 0) {
            std::perror("symlink");
            return 1;
        }
        std::printf("%s -> %s\n", link_path.constData(), pty_path.constData());
    } else {
        std::printf("%s\n", pty_path.constData());
    }
    std::fflush(stdout);

    // Until stopped; in calibration rounds, each round's start is told, so that a recording
    // can begin in its first rest.
    int announced = -1;
    const timespec look{0, 200 * 1000 * 1000};
    int stopped_by = -1;
    while ((stopped_by = sigtimedwait(&stop_signals, nullptr, &look)) < 0) {
        // An orphan is handed to another parent.
        if (end_with_parent && ::getppid() != parent)
            break;
        if (signal != EmuLiveSensor::Signal::Calibration)
            continue;
        const int round = live.round_now();
        if (round > announced) {
            announced = round;
            std::printf("calibration round %d begins: at rest for %g s, keep still\n", round + 1,
                        EmuMotion::default_initial_rest);
            std::fflush(stdout);
        }
    }
    board.stop();
    if (!link.isEmpty())
        ::unlink(link_path.constData());
    // Also when whoever made the key can no longer remove it (--end-with-parent).
    if (session_key)
        QFile::remove(key_file);
    // Ended by Ctrl-C, the board dies of it once it has cleaned up: a shell that waits for it
    // takes a normal exit after a Ctrl-C for a command that handled the key, and goes on.
    if (stopped_by == SIGINT) {
        std::fflush(stdout);
        std::signal(SIGINT, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &stop_signals, nullptr);
        std::raise(SIGINT);
    }
    return 0;
}
