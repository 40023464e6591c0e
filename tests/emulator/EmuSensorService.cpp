/*
 * Holds the sensor catalogue, status and filter choice, and turns the first two into the report
 * the host reads. Requests, socket changes and the loose-contact reports all build it through
 * report_payload(), so they share one format. The first catalogue entry is the fitted sensor, and
 * choosing another reorders the list.
 */
#include "EmuSensorService.h"

#include "EmuBoard.h"
#include "EmuRegisterFileService.h"

EmuSensorService::EmuSensorService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuSensorService::requests() const
{
    return {{'S', 'N'}, {'S', 'F'}, {'S', 'C'}};
}

void EmuSensorService::handle(const EmuFrame& request)
{
    if (request.sub == 'F') {
        if (request.payload.isEmpty())
            return;
        filter = uint8_t(request.payload[0]);
        board.send('S', 'A', QByteArray(1, char(filter)));
        return;
    }
    if (request.sub == 'C') {
        if (!request.payload.isEmpty())
            choose(uint8_t(request.payload[0]));
        return;
    }
    board.send('S', 0xDE, report_payload(status, catalogue));
}

void EmuSensorService::choose(uint8_t index)
{
    std::lock_guard lock(board.mutex());
    if (catalogue.size() > 1) {
        if (index >= catalogue.size())
            return;
        // Moving shifts the others down instead of swapping: index 2 of A, B, C gives C, A, B. The
        // next index counts in this new order.
        catalogue.move(index, 0);
    } else {
        // One family on the socket: the index picks one of its parts.
        if (catalogue.isEmpty() || index >= catalogue.first().models.size())
            return;
        catalogue.first().models.move(index, 0);
    }
    // A family without a register table leaves the registers as they were.
    board.register_file().load_family(catalogue.first().name);
}

QByteArray EmuSensorService::report() const
{
    std::lock_guard lock(board.mutex());
    return report_payload(status, catalogue);
}

QByteArray EmuSensorService::report_payload(uint8_t report_status, const QList<Family>& families)
{
    QByteArray lines;
    QByteArray names;
    for (const Family& family : families) {
        lines += family.models.join(QLatin1Char('\t')).toLatin1() + '\n';
        names += family.name.toLatin1() + '\t';
    }
    // A length of 256 would wrap to 0 in its byte. The empty result is an unambiguous failure, as
    // even an empty catalogue gives three bytes.
    if (lines.size() > 255 || names.size() > 255)
        return QByteArray();
    QByteArray payload;
    payload += char(report_status);
    payload += char(lines.size());
    payload += lines;
    payload += char(names.size());
    payload += names;
    return payload;
}

bool EmuSensorService::set_catalogue(const QList<Family>& families)
{
    // A trial encoding checks the lengths before anything is stored; the status does not affect
    // them.
    if (report_payload(0, families).isEmpty())
        return false;
    std::lock_guard lock(board.mutex());
    catalogue = families;
    return true;
}

bool EmuSensorService::set_sensor(const QString& family, const QStringList& models)
{
    return set_catalogue({{family, models}});
}

void EmuSensorService::set_status(uint8_t report_status)
{
    std::lock_guard lock(board.mutex());
    status = report_status;
}

bool EmuSensorService::report_change(uint8_t report_status, const QList<Family>& families)
{
    std::lock_guard lock(board.mutex());
    // set_catalogue() locks the mutex again on this thread, so it has to be a recursive one. The
    // status is set only after the catalogue is accepted.
    if (!families.isEmpty() && !set_catalogue(families))
        return false;
    status = report_status;
    board.send('S', 0xDE, report_payload(status, catalogue));
    return true;
}

void EmuSensorService::set_flapping(bool on)
{
    std::lock_guard lock(board.mutex());
    flapping = on;
}

void EmuSensorService::before_block()
{
    std::lock_guard lock(board.mutex());
    if (!flapping)
        return;
    // The stored status stays as it is; the 4 exists only in this report.
    board.send('S', 0xDE, report_payload(4, catalogue));
    board.send('S', 0xDE, report_payload(status, catalogue));
}

uint8_t EmuSensorService::filter_type() const
{
    std::lock_guard lock(board.mutex());
    return filter;
}
