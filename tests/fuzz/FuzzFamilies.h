#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

#include "QParser.h"
#include "QTXB.h"
#include "SensorCatalogue.h"

// The sensor families a fuzz input can put on the board: one model of every family the
// program builds, detected through the board's own sensor report.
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
            for (const Family& family : all()) {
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

private:
    static const QList<Family>& all()
    {
        static const QList<Family> families = {
            {"TVA6xx(D)", "TVA685"}, {"TVA720", "TVA720"},       {"TVA64x(D)", "TVA642"}, {"TVA647", "TVA647"},
            {"TVA69x", "TVA692"},    {"TVA73x(D)", "TVA732"},    {"TVA76x", "TVA764"},    {"TVA78x", "TVA782"},
            {"TVR410", "TVR410"},    {"TVA770", "TVA770"},       {"TVA3xx", "TVA310"},    {"TVA655", "TVA655"},
            {"TVA80x", "TVA806"},    {"TVGxxx", "TVG138"},       {"TVGx5x", "TVG157"},    {"TVI73x", "TVI736_1Q"},
            {"TVI81x", "TVI817_1Q"}, {"TVI94x", "TVI948_3Q"},    {"TVI460", "TVI460_1R"}, {"TVG37x", "TVG371"},
            {"TVA21x", "TVA213"},    {"TVI208", "TVI208"},       {"TVA6xx(A)", "TVA671"}, {"TVA652", "TVA652"},
            {"TVA73x(A)", "TVA741B"}, {"TVA746", "TVA746B"},
        };
        return families;
    }
};
