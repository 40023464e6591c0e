/*
 * Checks AES-128 in CBC mode against published vectors, then the key schedule, the IV patch, a
 * flash-sized round trip and the limits of what is written. The encrypt and decrypt helpers build
 * a new cipher object for each call, so each call starts from the IV it is given and no chaining
 * state passes between calls. Tests that look at the object's fields or its output buffer
 * construct it themselves.
 */
#include <QtTest>

#include <cstring>

#include "AES.h"

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The pointer belongs to the array: it is valid only while the array lives and is not modified.
// For a temporary that is the end of the full expression.
const uint8_t* bytes(const QByteArray& array)
{
    return reinterpret_cast<const uint8_t*>(array.constData());
}

// The plain text comes by value because cbc_encrypt takes a non-const input; data() detaches the
// copy, so the caller's array cannot change.
QByteArray encrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& patch, QByteArray plain)
{
    AES aes(bytes(key), uint32_t(key.size()), bytes(iv), uint32_t(iv.size()),
            patch.isEmpty() ? nullptr : bytes(patch), uint32_t(patch.size()));
    // Sized like the input, with no padding added: the text should be a whole number of 16-byte
    // blocks, as bytes the cipher does not write stay zero.
    QByteArray out(plain.size(), '\0');
    aes.cbc_encrypt(reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<uint8_t*>(plain.data()),
                    uint32_t(plain.size()));
    return out;
}

QByteArray decrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& patch, const QByteArray& cipher)
{
    AES aes(bytes(key), uint32_t(key.size()), bytes(iv), uint32_t(iv.size()),
            patch.isEmpty() ? nullptr : bytes(patch), uint32_t(patch.size()));
    QByteArray out(cipher.size(), '\0');
    aes.cbc_decrypt(reinterpret_cast<uint8_t*>(out.data()), bytes(cipher), uint32_t(cipher.size()));
    return out;
}

}  // namespace

class TestAes : public QObject
{
    Q_OBJECT

private slots:
    // Single blocks with a zero IV are the plain cipher's known answers.
    void known_answers_data()
    {
        // The column names and types must match the QFETCH lines of the test below.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        // CBC XORs the IV into the first block, and XOR with zero changes nothing.
        const QByteArray zero_iv(16, '\0');
        QTest::newRow("FIPS-197 appendix B") << hex("2b7e151628aed2a6abf7158809cf4f3c") << zero_iv
                                             << hex("3243f6a8885a308d313198a2e0370734")
                                             << hex("3925841d02dc09fbdc118597196a0b32");
        QTest::newRow("FIPS-197 appendix C.1") << hex("000102030405060708090a0b0c0d0e0f") << zero_iv
                                               << hex("00112233445566778899aabbccddeeff")
                                               << hex("69c4e0d86a7b0430d8cdb78070b4c55a");
        // Four blocks with a non-zero IV: the single-block rows above would pass even if the
        // chaining were broken.
        QTest::newRow("SP 800-38A CBC-AES128")
            << hex("2b7e151628aed2a6abf7158809cf4f3c") << hex("000102030405060708090a0b0c0d0e0f")
            << hex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
                   "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710")
            << hex("7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
                   "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7");
    }
    void known_answers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        // Each direction is compared with the published text, so matching errors in both cannot
        // cancel out as they could in a round trip.
        QCOMPARE(encrypt(key, iv, QByteArray(), plain).toHex(), cipher.toHex());
        QCOMPARE(decrypt(key, iv, QByteArray(), cipher).toHex(), plain.toHex());
    }

    // The expanded key's first and last round keys (FIPS-197 appendix A.1).
    void key_expansion()
    {
        const QByteArray key = hex("2b7e151628aed2a6abf7158809cf4f3c");
        AES aes(bytes(key), 16, bytes(QByteArray(16, '\0')), 16, nullptr, 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(aes.round_keys), 16).toHex(), key.toHex());
        // AES-128 has 11 round keys of 16 bytes, so the last one starts at byte 160; the first is
        // the key itself.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(aes.round_keys + 160), 16).toHex(),
                 QByteArray("d014f9a8c9ee2589e13f0cc8b6630ca6"));
        // Each round constant is the one before it doubled in the AES field: 0x8D doubled is
        // 0x11A, and XOR with 0x11B gives 0x01.
        QCOMPARE(aes.rcon[0], uint8_t(0x8D));
        QCOMPARE(aes.rcon[1], uint8_t(0x01));
        QCOMPARE(aes.rcon[10], uint8_t(0x36));
    }

    // A patch replaces IV bytes 6 onwards and nothing else; it is the same as writing those
    // bytes into the IV by hand.
    void iv_patch()
    {
        const QByteArray key = hex("000102030405060708090a0b0c0d0e0f");
        const QByteArray iv = hex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
        const QByteArray patch = hex("01020304");
        AES aes(bytes(key), 16, bytes(iv), 16, bytes(patch), 4);
        // The field is read before any data is processed, so the constructor itself must have
        // applied the patch: bytes 6 to 9, a6 to a9, became 01 to 04.
        QCOMPARE(aes.iv.toHex(), QByteArray("a0a1a2a3a4a501020304aaabacadaeaf"));

        const QByteArray block = hex("00112233445566778899aabbccddeeff");
        QByteArray by_hand = iv;
        by_hand.replace(6, 4, patch);
        QCOMPARE(encrypt(key, iv, patch, block), encrypt(key, by_hand, QByteArray(), block));
        // The comparison above would also hold if the IV were ignored altogether; this one would
        // not.
        QVERIFY(encrypt(key, iv, patch, block) != encrypt(key, iv, QByteArray(), block));

        // A patch longer than the IV's tail stops at the IV's end.
        AES long_patch(bytes(key), 16, bytes(iv), 16, bytes(QByteArray(12, char(0x55))), 12);
        // From byte 6 only ten bytes are left in the IV, so two of the twelve patch bytes are
        // dropped.
        QCOMPARE(long_patch.iv.toHex(), QByteArray("a0a1a2a3a4a555555555555555555555"));
    }

    // 1024 bytes chain 64 blocks: every block depends on all before it, and the same key, IV
    // and patch give them back.
    void round_trip_of_a_flash_block()
    {
        const QByteArray key = hex("5e1f0c77a2d94b3681c0e4f29a7d3b60");
        const QByteArray iv = hex("c3a9170e5b24f86d0d91e2b47a6c3f15");
        const QByteArray patch = hex("d4912e6b");
        QByteArray plain(1024, '\0');
        // The pattern repeats every 256 bytes, so each plain block occurs four times in the 1024
        // bytes.
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = char(i * 7 + 3);

        const QByteArray cipher = encrypt(key, iv, patch, plain);
        QCOMPARE(decrypt(key, iv, patch, cipher), plain);

        QByteArray changed = plain;
        changed[0] = char(changed[0] ^ 0x80);
        const QByteArray changed_cipher = encrypt(key, iv, patch, changed);
        // The difference is certain, not just likely: a changed cipher block changes the input of
        // the next one, and under one key different inputs give different outputs.
        for (int block = 0; block < 64; ++block)
            QVERIFY2(changed_cipher.mid(block * 16, 16) != cipher.mid(block * 16, 16), qPrintable(QString::number(block)));

        // In place, as the update runs it.
        QByteArray buffer = cipher;
        AES in_place(bytes(key), 16, bytes(iv), 16, bytes(patch), 4);
        in_place.cbc_decrypt(reinterpret_cast<uint8_t*>(buffer.data()), bytes(buffer), 1024);
        QCOMPARE(buffer, plain);
    }

    void nothing_is_written_past_the_whole_blocks()
    {
        const QByteArray key(16, char(1));
        const QByteArray iv(16, char(2));
        QByteArray in(20, char(3));
        // The filler 0x77 marks bytes that were not written.
        QByteArray out(20, char(0x77));
        AES aes(bytes(key), 16, bytes(iv), 16, nullptr, 0);
        aes.cbc_encrypt(reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<uint8_t*>(in.data()), 0);
        QCOMPARE(out, QByteArray(20, char(0x77)));
        // Twenty bytes hold one whole block and four more, so only bytes 0 to 15 may change. Their
        // decrypted value is not checked here.
        aes.cbc_decrypt(reinterpret_cast<uint8_t*>(out.data()), bytes(in), 20);
        QCOMPARE(out.mid(16), QByteArray(4, char(0x77)));
    }
};

// No application object is created, so these tests cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestAes)
#include "tst_aes.moc"
