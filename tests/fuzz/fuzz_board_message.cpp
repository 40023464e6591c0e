// One board message into a live board object, with or without a detected sensor. The first
// input byte chooses the case: bit 0 a detected sensor, the rest which family; then come the
// command, the sub-command and the payload. Whatever the message, the dispatcher must read
// nothing past the payload, and the sample lists must stay aligned with their time lists.

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzApp.h"
#include "FuzzFamilies.h"
#include "QParser.h"
#include "QTXB.h"
#include "SeriesCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    FuzzApp::init((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    QTXB txb(0);
    txb.firmware_received = true;
    const QList<FuzzFamilies::Family>& families = FuzzFamilies::buildable();
    if ((data[0] & 1) && !families.isEmpty() && !FuzzFamilies::detect(txb, families[(data[0] >> 1) % families.size()]))
        FuzzApp::fail("the board object did not detect a family it builds");

    QParser::Message_t message;
    message.cmd = data[1];
    message.sub = data[2];
    const std::size_t length = std::min<std::size_t>(size - 3, 0xFFFF);
    message.payload.assign(data + 3, data + 3 + length);
    message.length = uint16_t(length);
    txb.on_payload(message);
    QCoreApplication::sendPostedEvents();
    SeriesCheck::verify(txb);
    return 0;
}
