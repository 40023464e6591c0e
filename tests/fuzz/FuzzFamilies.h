#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

#include "EmuFittedModels.h"
#include "QParser.h"
#include "QTXB.h"
#include "SensorCatalogue.h"

// The sensor families a fuzz input can put on the board: the model the emulated board fits for
// every family the program builds, detected through the board's own sensor report.
class FuzzFamilies
{
public:
    struct Family
    {
        const char* name;
        const char* model;
    };

    // The families the program builds, in catalogue order; later families join by themselves.
    static const QList<Family>& buildable()
    {
        static const QList<Family> families = [] {
            QList<Family> list;
            for (const EmuFittedModels::Part& part : EmuFittedModels::all()) {
                const Family family{part.family, part.model};
                const SensorCatalogue::Entry* entry = SensorCatalogue::find(QString::fromLatin1(family.name));
                if (entry && entry->can_build())
                    list.append(family);
            }
            return list;
        }();
        return families;
    }

    // The type code the family's object has.
    static int type_of(const Family& family)
    {
        const SensorCatalogue::Entry* entry = SensorCatalogue::find(QString::fromLatin1(family.name));
        return entry ? entry->type_for(QString::fromLatin1(family.model)) : 0;
    }

    // 'S',0xDE: status 0, one catalogue line with the model, the family name.
    static QParser::Message_t report(const Family& family)
    {
        const QByteArray line = QByteArray(family.model) + '\n';
        const QByteArray name = QByteArray(family.name) + '\t';
        QParser::Message_t message;
        message.cmd = 'S';
        message.sub = 0xDE;
        message.payload.push_back(0);
        message.payload.push_back(uint8_t(line.size()));
        message.payload.insert(message.payload.end(), line.begin(), line.end());
        message.payload.push_back(uint8_t(name.size()));
        message.payload.insert(message.payload.end(), name.begin(), name.end());
        message.length = uint16_t(message.payload.size());
        return message;
    }

    // Detects the family on the board object as the board's report does; false when the
    // object did not take it (a broken harness, not a finding).
    static bool detect(QTXB& txb, const Family& family)
    {
        QParser::Message_t message = report(family);
        txb.on_payload(message);
        return txb.sensor && txb.sensor_state == Sensor_Detect_Status::Detected;
    }
};
