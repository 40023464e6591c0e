#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "EmuService.h"

// The sensor socket: answers the sensor model request ('S','N') with the sensor report
// ('S',0xDE): status, the catalogue lines (models separated by TAB, each line ended by LF)
// and the family names (each ended by TAB), both blocks prefixed with their length byte.
//
// The family choice ('S','C' with an index) makes that catalogue entry the fitted sensor, first in
// the next report, and loads its register table; with a single family on the socket the index
// picks one of its models instead, as the board does for the parts it selects itself.
//
// The filter-type choice of the analog sensors ('S','F' with an option index) is stored and
// reported back as 'S','A' with that index.
//
// The board also reports on its own when its socket changes (report_change()), and a loose
// contact (set_flapping()) makes it report the sensor lost and found again before every block.
class EmuSensorService : public EmuService
{
public:
    struct Family
    {
        QString name;
        QStringList models;
    };

    explicit EmuSensorService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    // Record 0 is the sensor on the socket; its first model is the one fitted. False (and
    // nothing changes) when a block would not fit its length byte.
    bool set_catalogue(const QList<Family>& families);
    // One family with the given models; the first model is the one fitted.
    bool set_sensor(const QString& family, const QStringList& models);
    void set_status(uint8_t status);
    // The socket changes: the status becomes `status` and, unless `families` is empty, the
    // catalogue theirs, and the board sends its report at once, after what it sent before.
    // False, and nothing changes or is sent, when a block would not fit its length byte.
    bool report_change(uint8_t status, const QList<Family>& families = {});
    // While on, every sample block goes out after two reports: the sensor detached (status 4),
    // then the report of the status and catalogue set (usually detected again).
    void set_flapping(bool on);
    // The stream services call it before each sample block they send.
    void before_block();
    uint8_t filter_type() const;  // 0 detected, 1 not inserted, 2 not initialised, 3 unknown family, 4 detached

    // The report the board sends now.
    QByteArray report() const;
    // The report payload for a status and catalogue (Latin-1 texts); empty if a block is too long.
    static QByteArray report_payload(uint8_t status, const QList<Family>& families);

private:
    void choose(uint8_t index);

    QList<Family> catalogue{{QStringLiteral("TVA6xx(D)"),
                             {QStringLiteral("TVA685"), QStringLiteral("TVA682"), QStringLiteral("TVA688")}}};
    uint8_t status = 0;
    uint8_t filter = 0;
    bool flapping = false;
};
