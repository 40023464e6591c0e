#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The secret values of the firmware images: the AES-128 key, the CBC IV and the two masks
// mixed into the IV. They are never built into the program: they come from a key file whose
// path is named by the environment variable TRELMO_FIRMWARE_KEY_FILE or, without it, by the
// settings entry "firmware/key_file". The file is text, one value a line:
//
//     # comment
//     key    = 32 hexadecimal digits
//     iv     = 32 hexadecimal digits
//     mask_a = 8 hexadecimal digits (0x may lead)
//     mask_b = 8 hexadecimal digits
//
// Error texts name the file and the line, never a value.
class FirmwareKey
{
public:
    static constexpr const char* path_variable = "TRELMO_FIRMWARE_KEY_FILE";
    static constexpr const char* settings_organisation = "Trelmo";
    static constexpr const char* settings_application = "Trelmo";
    static constexpr const char* settings_entry = "firmware/key_file";
    static constexpr qint64 max_file_size = 4096;

    // The variable when set and not empty, else the settings entry; empty when neither names
    // a file.
    static QString configured_path();
    // Where this system keeps the settings entry (QSettings' file or registry path).
    static QString settings_file();

    // Reads and checks a key file; on failure nothing is kept and `error` says why.
    bool load(const QString& path, QString* error);
    // What to tell the user of a key file that other users can read (its group's or others'
    // read permission is set): a key must stay private. Empty for a file only its owner reads,
    // and where the system has no such permissions.
    static QString readable_by_others(const QString& path);
    bool parse(const QByteArray& text, QString* error);

    // The file form of these values.
    QByteArray text() const;

    void clear();
    bool valid() const { return key.size() == 16 && iv.size() == 16; }

    QByteArray key;
    QByteArray iv;
    uint32_t mask_a = 0;
    uint32_t mask_b = 0;
};
