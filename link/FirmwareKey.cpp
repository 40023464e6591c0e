/*
 * Finds, reads and checks the text file that supplies the firmware key, IV and masks, and can
 * write the values back in the same form. Loading checks the path and size before opening the
 * file, then hands the text to the parser, which accepts it only when all four values are present
 * once and well formed. Both start by clearing the object, and a refusal while parsing clears it
 * again, so a failed load leaves neither old nor partial values. The permission check is separate:
 * it returns a warning and does not stop a load.
 */
#include "FirmwareKey.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>
#include <QStringList>
#include <QtGlobal>

#include "UserFile.h"

namespace {

// Exactly `digits` hexadecimal digits.
bool parse_hex(const QByteArray& text, int digits, QByteArray& bytes)
{
    // The length and every character are checked first because QByteArray::fromHex skips
    // characters that are not hexadecimal, so a typing error would otherwise give a shorter value
    // instead of a refusal.
    if (text.size() != digits)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    bytes = QByteArray::fromHex(text);
    return true;
}

// Takes the text by value so that the prefix can be cut off. Eight digits must remain:
// "0x0000001F" gives 31, "0x1F" is refused. The mask is left alone on failure.
bool parse_mask(QByteArray text, uint32_t& mask)
{
    if (text.startsWith("0x") || text.startsWith("0X"))
        text = text.mid(2);
    QByteArray bytes;
    if (!parse_hex(text, 8, bytes))
        return false;
    // The first byte becomes the highest. Each goes through uint8_t because char may be signed:
    // 0xAB would otherwise widen to 0xFFFFFFAB and set all the bits above it.
    mask = uint32_t(uint8_t(bytes[0])) << 24 | uint32_t(uint8_t(bytes[1])) << 16 |
           uint32_t(uint8_t(bytes[2])) << 8 | uint32_t(uint8_t(bytes[3]));
    return true;
}

}  // namespace

QString FirmwareKey::configured_path()
{
    const QString variable = qEnvironmentVariable(path_variable);
    if (!variable.isEmpty())
        return variable;
    const QSettings settings(QString::fromLatin1(settings_organisation), QString::fromLatin1(settings_application));
    return settings.value(QString::fromLatin1(settings_entry)).toString();
}

QString FirmwareKey::settings_file()
{
    return QSettings(QString::fromLatin1(settings_organisation), QString::fromLatin1(settings_application)).fileName();
}

void FirmwareKey::clear()
{
    key.clear();
    iv.clear();
    mask_a = 0;
    mask_b = 0;
}

bool FirmwareKey::load(const QString& path, QString* error)
{
    // Needed here as well as in parse(), since the refusals below return before parse() runs and
    // would leave the values of an earlier load in place.
    clear();
    // A FIFO or a device would block the open or the read for ever: only a regular file of at
    // most a key file's size is opened.
    if (const QString fault = UserFile::read_fault(path); !fault.isEmpty()) {
        if (error)
            *error = QStringLiteral("the key file %1 cannot be read (%2)").arg(path, fault);
        return false;
    }
    if (QFileInfo(path).size() > max_file_size) {
        if (error)
            *error = QStringLiteral("the key file %1 is too large to be a key file").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("the key file %1 cannot be read (%2)").arg(path, file.errorString());
        return false;
    }
    // Asks for one byte more than the limit, so a file that grew after the size check shows up as
    // 4097 bytes and is refused instead of being parsed cut short.
    const QByteArray text = file.read(max_file_size + 1);
    if (text.size() > max_file_size) {
        if (error)
            *error = QStringLiteral("the key file %1 is too large to be a key file").arg(path);
        return false;
    }
    QString problem;
    if (!parse(text, &problem)) {
        if (error)
            *error = QStringLiteral("the key file %1 is not usable: %2").arg(path, problem);
        return false;
    }
    return true;
}

QString FirmwareKey::readable_by_others(const QString& path)
{
#ifdef Q_OS_UNIX
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
    if (!(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        return QString();
    // The mode as the system's tools print it.
    const auto digit = [permissions](QFileDevice::Permission read, QFileDevice::Permission write,
                                     QFileDevice::Permission execute) {
        // One octal digit of the mode: read and write without execute give 4 + 2 = 6. A file its
        // owner reads and writes and its group reads is shown as 0640.
        return QString::number(((permissions & read) ? 4 : 0) + ((permissions & write) ? 2 : 0)
                               + ((permissions & execute) ? 1 : 0));
    };
    const QString mode = QStringLiteral("0") + digit(QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner)
                         + digit(QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup)
                         + digit(QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther);
    return QStringLiteral("The firmware key file %1 can be read by other users of this computer (mode %2). A "
                          "firmware key must stay private: make the file readable by you alone (chmod 600). The "
                          "key was used.")
        .arg(path, mode);
#else
    // Elsewhere the file's access list decides, which the permission bits do not show.
    Q_UNUSED(path);
    return QString();
#endif
}

bool FirmwareKey::parse(const QByteArray& text, QString* error)
{
    clear();
    // Every failure below leaves through here, so values taken from earlier lines never outlive a
    // bad later line.
    const auto refuse = [&](const QString& why) {
        clear();
        if (error)
            *error = why;
        return false;
    };

    bool have_mask_a = false;
    bool have_mask_b = false;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of a CRLF file. A '#' counts only at the start
        // of a line; after a value it becomes part of the value, which then fails the digit check.
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int line_number = i + 1;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            return refuse(QStringLiteral("line %1 is not \"name = value\"").arg(line_number));
        const QByteArray name = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();

        bool repeated = false;
        bool good = false;
        if (name == "key") {
            // Must be read before parse_hex() overwrites the key. The key is non-empty here only
            // if an earlier line gave it, as a malformed one ends the parse.
            repeated = !key.isEmpty();
            good = parse_hex(value, 32, key);
        } else if (name == "iv") {
            repeated = !iv.isEmpty();
            good = parse_hex(value, 32, iv);
        } else if (name == "mask_a") {
            // A mask of zero is a legal value, so a flag, not the number, records that the line
            // was seen.
            repeated = have_mask_a;
            good = have_mask_a = parse_mask(value, mask_a);
        } else if (name == "mask_b") {
            repeated = have_mask_b;
            good = have_mask_b = parse_mask(value, mask_b);
        } else {
            return refuse(QStringLiteral("line %1 names an unknown value").arg(line_number));
        }
        // Tested before the digits, so a malformed second entry is reported as a repetition.
        if (repeated)
            return refuse(QStringLiteral("line %1 gives %2 a second time").arg(line_number).arg(QString::fromLatin1(name)));
        if (!good) {
            const int digits = name.startsWith("mask") ? 8 : 32;
            return refuse(QStringLiteral("line %1: %2 needs exactly %3 hexadecimal digits")
                              .arg(line_number)
                              .arg(QString::fromLatin1(name))
                              .arg(digits));
        }
    }

    // Collects all absent names, so one message lists everything the file lacks.
    QStringList missing;
    if (key.isEmpty())
        missing << QStringLiteral("key");
    if (iv.isEmpty())
        missing << QStringLiteral("iv");
    if (!have_mask_a)
        missing << QStringLiteral("mask_a");
    if (!have_mask_b)
        missing << QStringLiteral("mask_b");
    if (!missing.isEmpty())
        return refuse(QStringLiteral("it does not give %1").arg(missing.join(QStringLiteral(", "))));
    return true;
}

QByteArray FirmwareKey::text() const
{
    // The masks are padded to eight digits because parse() accepts no fewer: 0x1F is written as
    // 0000001f.
    return "key = " + key.toHex() + "\niv = " + iv.toHex() + "\nmask_a = " +
           QByteArray::number(mask_a, 16).rightJustified(8, '0') + "\nmask_b = " +
           QByteArray::number(mask_b, 16).rightJustified(8, '0') + "\n";
}
