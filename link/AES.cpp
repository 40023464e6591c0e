/*
 * Encrypts and decrypts runs of 16-byte blocks, chaining each block to the ciphertext before it.
 * The lookup tables are computed once per process and copied into each object, whose constructor
 * then patches the IV and expands the key into eleven round keys. The chaining calls point the
 * shared state at one block at a time and let the block routines transform it in place, so those
 * routines need state set beforehand. The stored IV is not advanced, so every chaining call starts
 * again from it.
 */
#include "AES.h"

#include <algorithm>
#include <cstring>

namespace {

// Multiplies by x in the field. A top bit that is shifted out is folded back in as 0x1B: 0x40
// gives 0x80, and 0x80 gives 0x1B.
uint8_t xtime(uint8_t value)
{
    return uint8_t((value << 1) ^ ((value & 0x80) ? 0x1B : 0x00));
}

// Product in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
uint8_t multiply(uint8_t a, uint8_t b)
{
    // Shift and add: a is doubled for each bit of b and XORed in where that bit is set, so b = 9
    // gives a ^ 8a.
    uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

uint8_t rotate_left(uint8_t value, int bits)
{
    return uint8_t((value << bits) | (value >> (8 - bits)));
}

// The tables, derived once from their definitions: the S-box is the multiplicative inverse
// followed by the affine map; round constant i is x^(i-1), so entry 0 is x^-1 = 0x8D.
struct Tables
{
    uint8_t sbox[256];
    uint8_t inverse_sbox[256];
    uint8_t rcon[255];

    Tables()
    {
        for (int value = 0; value < 256; ++value) {
            uint8_t inverse = 0;
            // Zero has no inverse, so the search is skipped, inverse stays 0 and the entry becomes
            // 0x63. Value 1 is its own inverse and gives 0x1F ^ 0x63 = 0x7C.
            for (int candidate = 1; value && candidate < 256; ++candidate) {
                if (multiply(uint8_t(value), uint8_t(candidate)) == 1) {
                    inverse = uint8_t(candidate);
                    break;
                }
            }
            const uint8_t s = uint8_t(inverse ^ rotate_left(inverse, 1) ^ rotate_left(inverse, 2) ^
                                      rotate_left(inverse, 3) ^ rotate_left(inverse, 4) ^ 0x63);
            sbox[value] = s;
            inverse_sbox[s] = uint8_t(value);
        }
        rcon[0] = 0x8D;
        for (int i = 1; i < 255; ++i)
            rcon[i] = xtime(rcon[i - 1]);
    }
};

const Tables& tables()
{
    // Built on the first call; the language guarantees a single initialization even when several
    // threads arrive together.
    static const Tables instance;
    return instance;
}

// Copies up to `wanted` bytes and fills the rest of the `wanted` bytes with zeros.
QByteArray padded_copy(const uint8_t* data, uint32_t length, uint32_t wanted)
{
    QByteArray copy(qsizetype(wanted), '\0');
    // With null data the length is ignored and the result is all zeros.
    if (data)
        std::memcpy(copy.data(), data, std::min(length, wanted));
    return copy;
}

}  // namespace

AES::AES(const uint8_t* key_, uint32_t key_length, const uint8_t* iv_, uint32_t iv_length,
         const uint8_t* iv_patch, uint32_t patch_length)
    : key(padded_copy(key_, key_length, key_bytes))
    , iv(padded_copy(iv_, iv_length, block_length))
{
    const Tables& t = tables();
    std::memcpy(sbox, t.sbox, sizeof sbox);
    std::memcpy(inverse_sbox, t.inverse_sbox, sizeof inverse_sbox);
    std::memcpy(rcon, t.rcon, sizeof rcon);

    if (iv_patch) {
        // A 4-byte patch replaces IV bytes 6 to 9; the longest one ends at byte 15.
        const uint32_t n = std::min(patch_length, max_patch_length);
        std::memcpy(iv.data() + patch_offset, iv_patch, n);
    }
    // Has to follow the table copies, because the expansion reads sbox and rcon.
    expand_key();
}

void AES::expand_key()
{
    std::memcpy(round_keys, key.constData(), key_bytes);
    // Words 0 to 3 are the key itself; each later word is the one four places back XORed with
    // temp. The 44 words make 11 round keys of 16 bytes.
    for (int word = 4; word < 44; ++word) {
        uint8_t temp[4];
        std::memcpy(temp, round_keys + 4 * (word - 1), 4);
        // The first word of each round key is rotated by one byte and substituted, using rcon[1]
        // to rcon[10]. The old temp[0] is saved because it is overwritten before temp[3] needs it.
        if (word % 4 == 0) {
            const uint8_t first = temp[0];
            temp[0] = uint8_t(sbox[temp[1]] ^ rcon[word / 4]);
            temp[1] = sbox[temp[2]];
            temp[2] = sbox[temp[3]];
            temp[3] = sbox[first];
        }
        for (int i = 0; i < 4; ++i)
            round_keys[4 * word + i] = uint8_t(round_keys[4 * (word - 4) + i] ^ temp[i]);
    }
}

void AES::add_round_key(int round)
{
    for (int i = 0; i < 16; ++i)
        state[i] ^= round_keys[16 * round + i];
}

// The state is held column by column: byte r + 4c is row r of column c.
void AES::encrypt_block()
{
    add_round_key(0);
    for (int round = 1; round <= 10; ++round) {
        for (int i = 0; i < 16; ++i)
            state[i] = sbox[state[i]];

        uint8_t shifted[16];
        // Row r moves left by r columns: for r = 1, c = 3, byte 13 comes from byte 1. The separate
        // buffer keeps source bytes from being overwritten before they are read.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                shifted[r + 4 * c] = state[r + 4 * ((c + r) % 4)];
        std::memcpy(state, shifted, 16);

        // The last round has no column mixing, and decryption relies on that.
        if (round != 10) {
            for (int c = 0; c < 4; ++c) {
                uint8_t* column = state + 4 * c;
                const uint8_t a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
                const uint8_t all = uint8_t(a0 ^ a1 ^ a2 ^ a3);
                // Equals 2*a0 ^ 3*a1 ^ a2 ^ a3 in the field, since a0 ^ all leaves a1 ^ a2 ^ a3
                // and xtime adds 2*a0 ^ 2*a1.
                column[0] = uint8_t(a0 ^ all ^ xtime(uint8_t(a0 ^ a1)));
                column[1] = uint8_t(a1 ^ all ^ xtime(uint8_t(a1 ^ a2)));
                column[2] = uint8_t(a2 ^ all ^ xtime(uint8_t(a2 ^ a3)));
                column[3] = uint8_t(a3 ^ all ^ xtime(uint8_t(a3 ^ a0)));
            }
        }
        add_round_key(round);
    }
}

void AES::decrypt_block()
{
    // Encryption ended with round key 10, so undoing it starts there and walks the keys backwards.
    add_round_key(10);
    for (int round = 9; round >= 0; --round) {
        uint8_t shifted[16];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                shifted[r + 4 * ((c + r) % 4)] = state[r + 4 * c];
        std::memcpy(state, shifted, 16);

        for (int i = 0; i < 16; ++i)
            state[i] = inverse_sbox[state[i]];

        add_round_key(round);

        // Unmixing comes after the round key is removed, the reverse of encryption. Round 0 has
        // nothing to unmix, as only key 0 was added before the first substitution.
        if (round != 0) {
            for (int c = 0; c < 4; ++c) {
                uint8_t* column = state + 4 * c;
                const uint8_t a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
                column[0] = uint8_t(multiply(a0, 14) ^ multiply(a1, 11) ^ multiply(a2, 13) ^ multiply(a3, 9));
                column[1] = uint8_t(multiply(a0, 9) ^ multiply(a1, 14) ^ multiply(a2, 11) ^ multiply(a3, 13));
                column[2] = uint8_t(multiply(a0, 13) ^ multiply(a1, 9) ^ multiply(a2, 14) ^ multiply(a3, 11));
                column[3] = uint8_t(multiply(a0, 11) ^ multiply(a1, 13) ^ multiply(a2, 9) ^ multiply(a3, 14));
            }
        }
    }
}

void AES::cbc_encrypt(uint8_t* out, uint8_t* in, uint32_t length)
{
    const uint8_t* chain = reinterpret_cast<const uint8_t*>(iv.constData());
    // A length of 40 handles the blocks at 0 and 16 and stops, leaving the last 8 bytes.
    for (uint32_t at = 0; at + block_length <= length; at += block_length) {
        for (uint32_t i = 0; i < block_length; ++i)
            in[at + i] ^= chain[i];
        if (out != in)
            std::memcpy(out + at, in + at, block_length);
        state = out + at;
        encrypt_block();
        // The next block is chained to the ciphertext just written, read directly from out.
        chain = out + at;
    }
    state = nullptr;
}

void AES::cbc_decrypt(uint8_t* out, const uint8_t* in, uint32_t length)
{
    uint8_t chain[block_length];
    std::memcpy(chain, iv.constData(), block_length);
    uint8_t block[block_length];
    for (uint32_t at = 0; at + block_length <= length; at += block_length) {
        uint8_t cipher[block_length];
        std::memcpy(cipher, in + at, block_length);  // kept: `out` may be `in`
        std::memcpy(block, cipher, block_length);
        state = block;
        decrypt_block();
        for (uint32_t i = 0; i < block_length; ++i)
            out[at + i] = uint8_t(block[i] ^ chain[i]);
        // Taken from the saved copy, because with out equal to in the input bytes are plaintext by
        // now.
        std::memcpy(chain, cipher, block_length);
    }
    state = nullptr;
}
