#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>

// AES-128 (FIPS-197) in CBC mode (NIST SP 800-38A) over whole 16-byte blocks, no padding.
// One object serves one CBC run: it is made from the key, the IV and a patch of up to ten
// bytes that replaces the IV from byte 6 on, used for one call, then dropped.
class AES : public QObject
{
public:
    static constexpr uint32_t block_length = 16;
    static constexpr uint32_t key_bytes = 16;
    static constexpr uint32_t patch_offset = 6;
    static constexpr uint32_t max_patch_length = block_length - patch_offset;

    // Short keys and IVs are filled up with zero bytes and a patch is cut to ten bytes, so no
    // caller can make the object read or write past its own arrays.
    AES(const uint8_t* key, uint32_t key_length, const uint8_t* iv, uint32_t iv_length,
        const uint8_t* iv_patch, uint32_t patch_length);

    // `length` is a multiple of 16; a trailing partial block is left untouched. `in` serves
    // as scratch and may be changed. `out` and `in` may be the same buffer.
    void cbc_encrypt(uint8_t* out, uint8_t* in, uint32_t length);
    void cbc_decrypt(uint8_t* out, const uint8_t* in, uint32_t length);

    void expand_key();
    void encrypt_block();
    void decrypt_block();

    uint8_t* state = nullptr;
    uint8_t round_keys[176] = {};
    QByteArray key;
    QByteArray iv;
    uint8_t sbox[256] = {};
    uint8_t inverse_sbox[256] = {};
    uint8_t rcon[255] = {};

private:
    void add_round_key(int round);
};
