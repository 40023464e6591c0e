#include "QTXB.h"

#include <QMutexLocker>

#include "Frame.h"
#include "QSensors.h"

namespace {

// The relay's share of the 16 ms a received frame may spend waiting for company on its way to
// the dispatcher (the receive queue has the rest, QSerialPortAsync::receive_gather_ms): the
// frames of one batch of reads are parsed within that time, so the relay, woken by the first,
// takes them all in one pass instead of waking for each. Nothing a user sees or the board awaits is faster
// than the window's 20-ms tick.
constexpr int relay_gather_ms = 1;

}  // namespace

QTXB::QTXB(int mode_)
    : QObject(nullptr)
    , mode(Mode(mode_))
{
    qRegisterMetaType<QTXB*>("QTXB*");

    if (mode == LiveBoard) {
        // Parser and relay live in this thread, so the relay copies each message inside the
        // parser's emission; its own signal comes from the relay thread, and the messages
        // reach on_payload() here, in order, on a later turn of the event loop.
        messenger.set_burst_ms(relay_gather_ms);
        connect(&parser, &QParser::PayloadReceived, &messenger, &QMessenger::enqueue);
        connect(&messenger, &QMessenger::PayloadReceived, this, &QTXB::relay, Qt::DirectConnection);
    } else if (mode == RecordFile) {
        connect(&parser, &QParser::PayloadReceived, this, &QTXB::on_payload);
    }

    connect(&registry, &QRegistry::request_register_structure, this, &QTXB::request_register_structure);
    connect(&update, &QUpdate::erase_flash, this, &QTXB::erase_flash);
    connect(&update, &QUpdate::get_id, this, &QTXB::get_id);
    connect(&update, &QUpdate::write_flash, this, &QTXB::write_flash);
    connect(&update, &QUpdate::read_flash, this, &QTXB::read_flash);
    connect(&update, &QUpdate::confirm_update, this, &QTXB::confirm_update);
    connect(&update, &QUpdate::txb_reset, this, &QTXB::reset_txb);
    connect(&update, &QUpdate::request_TXB_mode, this, &QTXB::request_txb_mode);

    parser.set_sync_bytes(0xAA, 0xBB);
    bound_fixed_replies();
    connect(&parser, &QParser::PayloadReceived, this, &QTXB::follow_sensor_report, Qt::DirectConnection);
    connect(&parser, &QParser::PayloadReceived, this, &QTXB::note_block_cut, Qt::DirectConnection);
    // Each frame the parser refuses, as it cuts the frames (the live board's bytes are parsed
    // in this thread).
    connect(&parser, &QParser::FramingError, this, &QTXB::on_refused_frame);
}

QTXB::~QTXB()
{
    stop_record_file_load();
    // Nothing more may be handed to this object: the relay thread is stopped before the
    // hand-over members go (a pass in progress ends between two messages).
    disconnect(&messenger, nullptr, this, nullptr);
    messenger.stop();
    // A recording still running keeps every line already queued: each writer writes out its
    // queue before its file is closed.
    recording = false;
    close_writers();
    delete sensor;
    sensor = nullptr;
}

// --- Link ---------------------------------------------------------------------------------

void QTXB::reset_link()
{
    parser.reset();
    forget_block_length();  // the board on the port reports its sensor again
    // Nothing written or asked before is answered on the new link.
    unconfirmed_writes.reset();
    reached_writes.clear();
    QMutexLocker lock(&messenger.queue_mutex);
    messenger.queue.clear();
}

bool QTXB::send_frame(uint8_t cmd, uint8_t sub, const QByteArray& payload, QString* error)
{
    QByteArray frame;
    if (!Frame::build(cmd, sub, payload, frame, error))
        return false;
    emit Write(frame);
    return true;
}

void QTXB::send_byte(uint8_t cmd, uint8_t sub, uint8_t value)
{
    send_frame(cmd, sub, QByteArray(1, char(value)));
}

void QTXB::relay(QParser::Message_t& message)
{
    bool post = false;
    {
        QMutexLocker lock(&relay_mutex);
        // The relay releases its copy right after the emission: take it over.
        relayed.append(std::move(message));
        post = !relay_posted;
        relay_posted = true;
    }
    if (post)
        QMetaObject::invokeMethod(this, &QTXB::deliver_relayed, Qt::QueuedConnection);
}

void QTXB::deliver_relayed()
{
    // Takes what was relayed up to now, behind what is still waiting; later messages come
    // with the next posted call. A handler that runs a nested event loop continues from the
    // same list, so the order holds.
    {
        QMutexLocker lock(&relay_mutex);
        relay_posted = false;
        if (relay_ready.isEmpty())
            relay_ready.swap(relayed);
        else
            relay_ready.append(std::move(relayed));
        relayed.clear();
    }
    while (!relay_ready.isEmpty()) {
        QParser::Message_t message = relay_ready.takeFirst();
        on_payload(message);
    }
}

Sensor_Detect_Status QTXB::poll(uint64_t n)
{
    if (n != 0 && message_count % n == 0) {
        if (sensor_state == Sensor_Detect_Status::Unknown)
            request_sensor_model();
        if (!firmware_received)
            request_firmware_version();
    }
    return sensor_state;
}
