/*
 * Checks the cipher block by block against published results, and its message form against
 * OpenSSL. A message is framed as a four-byte length, low byte first, then the data and zero bytes
 * up to a multiple of eight, and the frame is encrypted in CBC mode from a starting block of 0xFF
 * bytes. Refusals are tested by encrypting frames with a chosen length word, which Encrypt itself
 * would not write. A key must be set before any use, and the tests share only the platform's
 * entropy source, which the last one replaces and restores.
 */
#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <cstring>
#include <random>

#include "online/services/BlowfishKey.h"
#include "online/services/tests/TestBytes.h"
#include "platform/headless.h"
#include "platform/system.h"

namespace QenAPI {
namespace {

using testing::BytesOf;
using testing::FromHexText;
using testing::HexText;

// The published table: key, plaintext, ciphertext.
const char* const kEcbTable[][3] = {
    {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
    {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
    {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
    {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
    {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
    {"1111111111111111", "0123456789abcdef", "7d0cc630afda1ec7"},
    {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
    {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
    {"7ca110454a1a6e57", "01a1d6d039776742", "59c68245eb05282b"},
    {"0131d9619dc1376e", "5cd54ca83def57da", "b1b8cc0b250f09a0"},
    {"07a1133e4a0b2686", "0248d43806f67172", "1730e5778bea1da4"},
    {"3849674c2602319e", "51454b582ddf440a", "a25e7856cf2651eb"},
    {"04b915ba43feb5b6", "42fd443059577fa2", "353882b109ce8f1a"},
    {"0113b970fd34f2ce", "059b5e0851cf143a", "48f4d0884c379918"},
    {"0170f175468fb5e6", "0756d8e0774761d2", "432193b78951fc98"},
    {"43297fad38e373fe", "762514b829bf486a", "13f04154d69d1ae5"},
    {"07a7137045da2a16", "3bdd119049372802", "2eedda93ffd39c79"},
    {"04689104c2fd3b2f", "26955f6835af609a", "d887e0393c2da6e3"},
    {"37d06bb516cb7546", "164d5e404f275232", "5f99d04f5b163969"},
    {"1f08260d1ac2465e", "6b056e18759f5cca", "4a057a3b24d3977b"},
    {"584023641aba6176", "004bd6ef09176062", "452031c1e4fada8e"},
    {"025816164629b007", "480d39006ee762f2", "7555ae39f59b87bd"},
    {"49793ebc79b3258f", "437540c8698f3cfa", "53c55f9cb49fc019"},
    {"4fb05e1515ab73a7", "072d43a077075292", "7a8e7bfa937e89a3"},
    {"49e95d6d4ca229bf", "02fe55778117f12a", "cf9c5d7a4986adb5"},
    {"018310dc409b26d6", "1d9d5c5018f728c2", "d1abb290658bc778"},
    {"1c587f1c13924fef", "305532286d6f295a", "55cb3774d13ef201"},
    {"0101010101010101", "0123456789abcdef", "fa34ec4847b268b2"},
    {"1f1f1f1f0e0e0e0e", "0123456789abcdef", "a790795108ea3cae"},
    {"e0fee0fef1fef1fe", "0123456789abcdef", "c39e072d9fac631d"},
    {"0000000000000000", "ffffffffffffffff", "014933e0cdaff6e4"},
    {"ffffffffffffffff", "0000000000000000", "f21e9a77b71c49bc"},
    {"0123456789abcdef", "0000000000000000", "245946885754369a"},
    {"fedcba9876543210", "ffffffffffffffff", "6b5c5a9c5d9e0a5a"},
};

// The variable-key set: the first n bytes of one key, from n = 5.
const char kVariableKey[] = "f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677";
// Entry n - 5 belongs to a key of n bytes; twenty entries cover the lengths 5 to 24, the last
// using the whole key.
const char* const kVariableKeyCipher[] = {
    "b39e44481bdb1e6e", "9457aa83b1928c0d", "8bb77032f960629d", "e87a244e2cc85e82", "15750e7a4f4ec577",
    "122ba70b3ab64ae0", "3a833c9affc537f6", "9409da87a90f6bf2", "884f80625060b8b4", "1f85031c19e11968",
    "79d9373a714ca34f", "93142887ee3be15c", "03429e838ce2d14b", "a4299e27469ff67b", "afd5aed1c1bc96a8",
    "10851c0e3858da9f", "e6f51ed79b9db21f", "64a6e14afd36b46f", "80c7d7d45a5479ad", "05044b62fa52d080",
};

TEST(BlowfishKeyTest, PublishedEcbTable) {
    // Guards against a row being lost from the table, which the loop alone would not notice.
    ASSERT_EQ(std::size(kEcbTable), 34u);
    for (const auto& row : kEcbTable) {
        SCOPED_TRACE(row[0]);
        BlowfishKey key;
        ASSERT_TRUE(key.SetKey(FromHexText(row[0])));
        const ByteString plain = FromHexText(row[1]);
        uint8_t out[8], back[8];
        key.EncryptBlock(plain.data(), out);
        EXPECT_EQ(HexText(out, 8), row[2]);
        // Decrypting our own output checks the inverse direction, since the table lists only
        // encryption results.
        key.DecryptBlock(out, back);
        EXPECT_EQ(HexText(back, 8), row[1]);
    }
}

TEST(BlowfishKeyTest, VariableKeyLengths) {
    const ByteString full = FromHexText(kVariableKey);
    const ByteString plain = FromHexText("fedcba9876543210");
    // Each round takes a longer prefix of the same key. The bounds must stay in step with the
    // cipher table, which is indexed by n - 5.
    for (size_t n = 5; n <= 24; ++n) {
        SCOPED_TRACE(n);
        BlowfishKey key;
        ASSERT_TRUE(key.SetKey(full.data(), n));
        uint8_t out[8], back[8];
        key.EncryptBlock(plain.data(), out);
        EXPECT_EQ(HexText(out, 8), kVariableKeyCipher[n - 5]);
        key.DecryptBlock(out, back);
        EXPECT_EQ(ByteString(back, back + 8), plain);
    }
}

TEST(BlowfishKeyTest, KeyLengthsOutsideFiveToFiftySixFailAndClear) {
    BlowfishKey key;
    EXPECT_FALSE(key.Encrypt("x", 1));
    // Eight bytes are a whole block, so it is the lack of a key that makes this fail, not the
    // length.
    EXPECT_FALSE(key.Decrypt("12345678", 8));
    ASSERT_TRUE(key.SetKey(ByteString(5, 1)));
    EXPECT_EQ(key.GetKeyBytes(), ByteString(5, 1));
    // Four is one below the shortest key. The failed call also drops the key set before it, so a
    // caller cannot go on encrypting under the old key by mistake.
    EXPECT_FALSE(key.SetKey(ByteString(4, 1)));
    EXPECT_FALSE(key.HasKey());
    EXPECT_FALSE(key.Encrypt("x", 1));
    EXPECT_TRUE(key.GetKeyBytes().empty());
    ASSERT_TRUE(key.SetKey(ByteString(56, 2)));
    // 57 is one above the longest key, and it clears the 56-byte key in the same way.
    EXPECT_FALSE(key.SetKey(ByteString(57, 2)));
    EXPECT_FALSE(key.HasKey());
    // Random keys obey the same limits of 5 and 56.
    EXPECT_FALSE(key.MakeRandomKey(4));
    EXPECT_FALSE(key.MakeRandomKey(57));
}

TEST(BlowfishKeyTest, MessageLengthsAndRoundTrips) {
    BlowfishKey key;
    ASSERT_TRUE(key.SetKey(FromHexText("0011223344556677")));
    struct Case {
        uint32_t length, encrypted;
    };
    // The frame takes 8 * ((n + 4) / 8) + 8 bytes in integer division, so at least one zero byte
    // follows the data. For 3 bytes that is 0 + 8 = 8; for 4 the length word and data fill a block
    // exactly and a second one is added, giving 16; for 12 it gives 24.
    for (const Case c : {Case{0, 8}, Case{3, 8}, Case{4, 16}, Case{5, 16}, Case{11, 16}, Case{12, 24}, Case{13, 24},
                         Case{100, 112}, Case{1000, 1008}}) {
        SCOPED_TRACE(c.length);
        ByteString data(c.length);
        // The pattern starts at 1 and changes with each byte, so shifted or missing data would
        // show.
        for (uint32_t i = 0; i < c.length; ++i)
            data[i] = static_cast<uint8_t>(i * 7 + 1);
        const ByteString once = BytesOf(key.Encrypt(data.data(), c.length));
        EXPECT_EQ(once.size(), c.encrypted);
        EXPECT_EQ(BytesOf(key.Encrypt(data.data(), c.length)), once); // each message stands alone
        // The data comes back without its padding, because the length word inside the frame says
        // where it ends.
        const SmartPtr<ByteBuffer> back = key.Decrypt(once.data(), static_cast<uint32_t>(once.size()));
        ASSERT_TRUE(back);
        EXPECT_EQ(BytesOf(back), data);
    }
}

TEST(BlowfishKeyTest, EmptyMessageUnderTheZeroKey) {
    BlowfishKey key;
    ASSERT_TRUE(key.SetKey(ByteString(8, 0)));
    EXPECT_EQ(HexText(BytesOf(key.Encrypt("", 0))), "014933e0cdaff6e4");
    // A null pointer is accepted when the length is 0, and must give the same bytes as a real
    // pointer with length 0.
    EXPECT_EQ(HexText(BytesOf(key.Encrypt(nullptr, 0))), "014933e0cdaff6e4");
}

// A frame of `total` bytes whose first length word is `n`, encrypted as the
// service would; the rest of the frame is zero.
ByteString ForgedFrame(BlowfishKey& key, uint32_t total, int32_t n) {
    // total must be a multiple of 8, because the loop below copies whole blocks into the frame. A
    // negative n is stored as its unsigned pattern: -1 becomes four 0xFF bytes.
    ByteString frame(total, 0);
    for (int i = 0; i < 4; ++i)
        frame[i] = static_cast<uint8_t>(uint32_t(n) >> (8 * i));
    // CBC by hand: chain starts as the initial block and afterwards holds the last ciphertext
    // block, which is mixed into the next plaintext block before encryption.
    uint8_t chain[8];
    std::memset(chain, 0xFF, 8);
    for (uint32_t at = 0; at < total; at += 8) {
        for (int k = 0; k < 8; ++k)
            chain[k] ^= frame[at + k];
        // Input and output are the same buffer, so EncryptBlock has to allow encryption in place.
        key.EncryptBlock(chain, chain);
        std::memcpy(frame.data() + at, chain, 8);
    }
    return frame;
}

TEST(BlowfishKeyTest, DecryptRefusesBadLengthsAndLengthWords) {
    BlowfishKey key;
    ASSERT_TRUE(key.SetKey(FromHexText("0123456789")));
    EXPECT_FALSE(key.Decrypt("1234567", 7));
    EXPECT_FALSE(key.Decrypt("", 0));
    struct Case {
        uint32_t total;
        int32_t n;
        bool ok;
    };
    // In these rows the length word passes from total - 12 to total - 4: 4 to 12 for 16 bytes,
    // with 3 and 13 refused. The upper end leaves no padding at all; Encrypt would put 12 bytes
    // into a frame of 24, but Decrypt takes them in 16 as well. A negative length is refused.
    for (const Case c :
         {Case{16, 3, false}, Case{16, 13, false}, Case{16, 4, true}, Case{16, 12, true}, Case{8, 4, true},
          Case{8, 5, false}, Case{8, 0, true}, Case{16, -1, false}, Case{24, 11, false}, Case{24, 20, true}}) {
        SCOPED_TRACE(std::to_string(c.total) + " " + std::to_string(c.n));
        const ByteString frame = ForgedFrame(key, c.total, c.n);
        const SmartPtr<ByteBuffer> out = key.Decrypt(frame.data(), c.total);
        EXPECT_EQ(bool(out), c.ok);
        // Refused frames give no buffer, so the length is checked only where one came back.
        if (out) {
            EXPECT_EQ(out->GetLength(), uint32_t(c.n));
        }
    }
}

TEST(BlowfishKeyTest, MessagesEqualOpenSslCbcOverTheSameFrame) {
    std::mt19937 rng(99);
    for (int i = 0; i < 200; ++i) {
        // The remainder runs from 0 to 51, so the key lengths cover the whole permitted range of 5
        // to 56.
        const size_t keyLength = 5 + rng() % 52;
        ByteString keyBytes(keyLength);
        for (auto& b : keyBytes)
            b = static_cast<uint8_t>(rng());
        const uint32_t n = rng() % 300;
        ByteString data(n);
        for (auto& b : data)
            b = static_cast<uint8_t>(rng());

        BlowfishKey ours;
        ASSERT_TRUE(ours.SetKey(keyBytes));
        const ByteString mine = BytesOf(ours.Encrypt(data.data(), n));

        // Rebuilds the frame without using our code: zero-filled, so the padding is already there,
        // with the length word and data written over the front. n = 0 gives 8 bytes, n = 4 gives
        // 16.
        ByteString frame(8 * ((n + 4) / 8) + 8, 0);
        for (int k = 0; k < 4; ++k)
            frame[k] = static_cast<uint8_t>(n >> (8 * k));
        std::copy(data.begin(), data.end(), frame.begin() + 4);
        BF_KEY theirs;
        BF_set_key(&theirs, static_cast<int>(keyLength), keyBytes.data());
        unsigned char iv[8];
        // BF_cbc_encrypt overwrites the iv as it goes, so it has to be filled afresh in each
        // round.
        std::memset(iv, 0xFF, 8);
        ByteString expected(frame.size());
        BF_cbc_encrypt(frame.data(), expected.data(), static_cast<long>(frame.size()), &theirs, iv, BF_ENCRYPT);
        ASSERT_EQ(mine, expected) << "key length " << keyLength << ", data " << n;
    }
}

TEST(BlowfishKeyTest, RandomKeysNeedTheEntropySource) {
    plat::headless::Reset();
    BlowfishKey a, b;
    ASSERT_TRUE(a.MakeRandomKey(8));
    ASSERT_TRUE(b.MakeRandomKey(8));
    EXPECT_EQ(a.GetKeyBytes().size(), 8u);
    // Two keys from the same source must differ; equal ones would mean that the random bytes were
    // not used.
    EXPECT_NE(a.GetKeyBytes(), b.GetKeyBytes());
    // From here on the source reports failure. MakeRandomKey must pass that on and leave the
    // object without a key, not with bytes that were never filled.
    plat::headless::SetEntropySource([](void*, size_t) { return false; });
    BlowfishKey c;
    EXPECT_FALSE(c.MakeRandomKey(8));
    EXPECT_FALSE(c.HasKey());
    // The replaced source belongs to the platform, not to this test, so without the reset later
    // tests would find no entropy.
    plat::headless::Reset();
}

} // namespace
} // namespace QenAPI
