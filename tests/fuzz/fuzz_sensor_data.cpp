// The sensor-data decoders of every type code. The first input byte chooses the type code,
// the second the IMU word size (16 or 32 bits) and the model code; the rest is the payload
// of one 'S',0xE2 message. The decoder of the type must read nothing past the payload and
// say whether it took the block; its rows must end with the row end. Where the program builds
// a family of that type, the payload also goes through a board object with that sensor
// detected, live or decoding a record file (bit 7 of the second byte).

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzApp.h"
#include "FuzzFamilies.h"
#include "QPayload.h"
#include "QTXB.h"
#include "SensorCatalogue.h"
#include "SeriesCheck.h"

namespace {

constexpr int type_codes = 36;  // 0 to 35: every code a sensor object carries, and a few more

void rows_end(const QString& rows)
{
    if (!rows.isEmpty() && !rows.endsWith(QLatin1Char('\n')))
        FuzzApp::fail("rows do not end with the row end");
}

const FuzzFamilies::Family* family_of_type(int type)
{
    for (const FuzzFamilies::Family& family : FuzzFamilies::buildable())
        if (FuzzFamilies::type_of(family) == type)
            return &family;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    FuzzApp::init((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int type = data[0] % type_codes;
    const uint8_t data_bits = data[1] & 1 ? 32 : 16;
    const int model_code = (data[1] >> 1) & 0x3F;
    const bool file_mode = data[1] & 0x80;
    const std::vector<uint8_t> payload(data + 2, data + size);

    QString error;
    std::unique_ptr<QPayload> decoder(QPayload::create(payload, type, data_bits, model_code, &error));
    if (decoder) {
        if (!decoder->is_complete() || decoder->required_length() > payload.size())
            FuzzApp::fail("a decoder was made for a block the payload does not hold");
        rows_end(decoder->to_csv(QLatin1Char(','), QLatin1Char('\n')));
        if (decoder->has_calibration_row())
            rows_end(decoder->to_calibration_csv(QLatin1Char(','), QLatin1Char('\n')));
    }

    const FuzzFamilies::Family* family = family_of_type(type);
    if (!family)
        return 0;
    if (decoder) {
        const std::unique_ptr<QSensors> sensor =
            SensorCatalogue::create(QString::fromLatin1(family->name), QString::fromLatin1(family->model));
        if (!sensor)
            FuzzApp::fail("the catalogue did not build a family it lists as built");
        decoder->select_columns(*sensor);
        rows_end(decoder->to_csv(QLatin1Char(','), QLatin1Char('\n')));
    }

    QTXB txb(file_mode ? 1 : 0);
    txb.firmware_received = true;
    if (!FuzzFamilies::detect(txb, *family))
        FuzzApp::fail("the board object did not detect a family it builds");
    QParser::Message_t message;
    message.cmd = 'S';
    message.sub = 0xE2;
    message.payload.assign(payload.begin(), payload.begin() + std::min<std::size_t>(payload.size(), 0xFFFF));
    message.length = uint16_t(message.payload.size());
    txb.on_payload(message);
    QCoreApplication::sendPostedEvents();
    SeriesCheck::verify(txb);
    return 0;
}
