/*
 * Numbers serial ports in one sequence: the Windows device set's entries first, then a Qt list of
 * ports. open() fills both and the readers take an index, which device() checks before either
 * source is touched. A reader asks the system for an index below system_count and otherwise uses
 * index - system_count in the list. Off Windows system_count stays 0, so every index goes to the
 * list.
 */
#include "SerialDeviceSet.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#include <devpropdef.h>
#include <setupapi.h>

namespace {

// The ports (COM and LPT) device class.
const GUID ports_class = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
// The description the bus reports for a device (its USB product string).
const DEVPROPKEY bus_reported_description_key = {
    {0x540b947e, 0x8b40, 0x45bc, {0xa8, 0xa2, 0x6a, 0x0b, 0x89, 0x4c, 0xbd, 0xa2}}, 4};

bool system_device(void* set, uint32_t index, SP_DEVINFO_DATA* data)
{
    // SetupAPI rejects the structure unless cbSize holds its size, so it is set again after the
    // clearing and before each call.
    std::memset(data, 0, sizeof(*data));
    data->cbSize = sizeof(*data);
    return SetupDiEnumDeviceInfo(static_cast<HDEVINFO>(set), DWORD(index), data) != FALSE;
}

}  // namespace
#endif

SerialDeviceSet::SerialDeviceSet() = default;

SerialDeviceSet::~SerialDeviceSet()
{
    close();
}

void SerialDeviceSet::close()
{
#ifdef Q_OS_WIN
    if (system_set)
        SetupDiDestroyDeviceInfoList(static_cast<HDEVINFO>(system_set));
#endif
    system_set = nullptr;
    system_count = 0;
    listed.clear();
}

bool SerialDeviceSet::open()
{
    // Releases the handle of an earlier open() and zeroes system_count, which the counting loop
    // below starts from.
    close();
#ifdef Q_OS_WIN
    HDEVINFO set = SetupDiGetClassDevsW(&ports_class, nullptr, nullptr, DIGCF_PRESENT);
    // Failure is INVALID_HANDLE_VALUE, not null; returning before the assignment keeps system_set
    // null, which is what close() tests.
    if (set == INVALID_HANDLE_VALUE)
        return false;
    system_set = set;
    SP_DEVINFO_DATA data;
    while (system_device(system_set, system_count, &data))
        ++system_count;
    listed = PortList::parse_extra_ports(qEnvironmentVariable(PortList::extra_ports_variable));
#else
    listed = PortList::available_ports();
#endif
    return true;
}

bool SerialDeviceSet::device(uint32_t index) const
{
    // The subtraction runs only when index >= system_count, so it cannot wrap. With 2 system
    // devices and 1 listed, index 2 gives 0 < 1 and is accepted, while 3 gives 1 < 1 and is
    // refused.
    return index < system_count || index - system_count < uint32_t(listed.size());
}

int SerialDeviceSet::bus_reported_description(uint32_t index, uint8_t* buffer, int size) const
{
    if (!buffer || size <= 0 || !device(index))
        return -1;
#ifdef Q_OS_WIN
    if (index < system_count) {
        SP_DEVINFO_DATA data;
        DEVPROPTYPE type = 0;
        DWORD written = 0;
        if (!system_device(system_set, index, &data)
            || !SetupDiGetDevicePropertyW(static_cast<HDEVINFO>(system_set), &data, &bus_reported_description_key,
                                          &type, buffer, DWORD(size), &written, 0))
            return -1;
        return int(written);
    }
#endif
    const QString& text = listed[qsizetype(index - system_count)].description;
    if (text.isEmpty())
        return -1;
    // Two bytes per UTF-16 unit plus the terminator: "COM3" needs (4 + 1) * 2 = 10 bytes.
    const qsizetype bytes = (text.size() + 1) * 2;
    if (bytes > size)
        return -1;
    int at = 0;
    for (const QChar c : text) {
        buffer[at++] = uint8_t(c.unicode() & 0xFF);
        buffer[at++] = uint8_t(c.unicode() >> 8);
    }
    buffer[at++] = 0;
    buffer[at++] = 0;
    return at;
}

bool SerialDeviceSet::friendly_name(uint32_t index, char* buffer, int size) const
{
    if (!buffer || size <= 0 || !device(index))
        return false;
#ifdef Q_OS_WIN
    if (index < system_count) {
        SP_DEVINFO_DATA data;
        return system_device(system_set, index, &data)
            && SetupDiGetDeviceRegistryPropertyA(static_cast<HDEVINFO>(system_set), &data, SPDRP_FRIENDLYNAME,
                                                 nullptr, reinterpret_cast<PBYTE>(buffer), DWORD(size), nullptr);
    }
#endif
    const QByteArray name = listed[qsizetype(index - system_count)].friendly_name.toLocal8Bit();
    // Checked on the encoded bytes, which can outnumber the characters, with one more for the
    // terminator.
    if (name.size() + 1 > size)
        return false;
    std::memcpy(buffer, name.constData(), size_t(name.size()));
    buffer[name.size()] = '\0';
    return true;
}

QString SerialDeviceSet::port_name(uint32_t index) const
{
    if (!device(index))
        return QString();
    if (index >= system_count)
        return listed[qsizetype(index - system_count)].port_name;
    char friendly[friendly_name_buffer_size] = {};
    if (!friendly_name(index, friendly, int(sizeof friendly)))
        return QString();
    return port_name_in(QString::fromLocal8Bit(friendly));
}

QString SerialDeviceSet::port_name_in(const QString& friendly_name)
{
    const qsizetype open = friendly_name.lastIndexOf(QLatin1Char('('));
    if (open < 0)
        return QString();
    // For "Board (rev 2) (COM3)" open is 14 and close 19, so mid(15, 4) yields COM3.
    const qsizetype close = friendly_name.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
        return QString();
    return friendly_name.mid(open + 1, close - open - 1);
}
