#pragma once

// Test support: firmware files and board images made with a key of the tests' own, and a key
// file that names it for the update.

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <cstdint>

#include "AES.h"
#include "FirmwareKey.h"
#include "QUpdate.h"

namespace firmware_test {

inline QByteArray tag()
{
    return QUpdate().file_tag;
}

// Every 1024-byte run encrypted on its own, the IV patched with `word` (little-endian).
// A short last run stays short: the cipher sees only its whole 16-byte blocks.
inline QByteArray encrypt_runs(const QByteArray& plain, const FirmwareKey& key, uint32_t word)
{
    const uint8_t patch[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    QByteArray out;
    for (qsizetype at = 0; at < plain.size(); at += 1024) {
        QByteArray run = plain.mid(at, 1024);
        AES aes(reinterpret_cast<const uint8_t*>(key.key.constData()), 16,
                reinterpret_cast<const uint8_t*>(key.iv.constData()), 16, patch, 4);
        auto* data = reinterpret_cast<uint8_t*>(run.data());
        aes.cbc_encrypt(data, data, uint32_t(run.size()));
        out.append(run);
    }
    return out;
}

// A firmware file holding `plain` (a whole number of 1024-byte blocks).
inline QByteArray firmware_file(const QByteArray& plain, const FirmwareKey& key)
{
    return tag() + encrypt_runs(plain, key, key.mask_a ^ key.mask_b);
}

// What the update writes for a board with this ID.
inline QByteArray board_image(const QByteArray& plain, const FirmwareKey& key, uint32_t id)
{
    return encrypt_runs(plain, key, id ^ key.mask_a);
}

inline QByteArray random_bytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

inline bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace firmware_test
