/*
 * Checks key reading, ElGamal encryption and signature verification in DLKey, using named test
 * keys, hand-built encodings and the test service's key pair as the other side. Integer, Sequence
 * and TopBitNumber build the encodings, while OurKey supplies a key by name with or without its
 * private part. An encrypted message is a four-byte block count followed by blocks of two halves,
 * each ModulusLength() bytes long. A failed encryption or decryption shows as a null buffer. The
 * entropy source is global platform state, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include "online/services/DLKey.h"
#include "online/services/tests/TestBytes.h"
#include "online/services/tests/TestKeys.h"
#include "platform/headless.h"
#include "platform/system.h"

namespace QenAPI {
namespace {

using testing::BytesOf;
using testing::KeyFile;
using testing::OurKey;
using testing::ServiceKey;

// A DER-style INTEGER with a short or 0x81/0x82 length form.
ByteString Integer(const ByteString& value) {
    // Lengths below 0x80 take one byte; larger ones follow a byte that tells how many length bytes
    // come next, high byte first. A 20-byte q starts 02 14 and a 256-byte p starts 02 82 01 00.
    // Values must stay below 65536 bytes, or the upper length bits are lost.
    ByteString out{0x02};
    if (value.size() < 0x80) {
        out.push_back(static_cast<uint8_t>(value.size()));
    } else if (value.size() < 0x100) {
        out.push_back(0x81);
        out.push_back(static_cast<uint8_t>(value.size()));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<uint8_t>(value.size() >> 8));
        out.push_back(static_cast<uint8_t>(value.size()));
    }
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// Uses the 0x82 length form even for a short body, so the first INTEGER starts at offset 4
// whatever the sizes. The tests that patch or erase header bytes depend on that offset. The body
// must stay below 65536 bytes.
ByteString Sequence(std::initializer_list<ByteString> integers) {
    ByteString body;
    for (const auto& i : integers)
        body.insert(body.end(), i.begin(), i.end());
    ByteString out(4 + body.size());
    out[0] = 0x30;
    out[1] = 0x82;
    out[2] = static_cast<uint8_t>(body.size() >> 8);
    out[3] = static_cast<uint8_t>(body.size());
    std::copy(body.begin(), body.end(), out.begin() + 4);
    return out;
}

// 2^(bits-1) + 1 as big-endian bytes.
ByteString TopBitNumber(int bits) {
    // 2047 bits give 256 bytes starting with 0x40, and 160 bits give 20 bytes starting with 0x80.
    // No 00 byte goes in front of a set top bit, so the reader has to take values as unsigned.
    ByteString out((bits + 7) / 8, 0);
    out[0] = static_cast<uint8_t>(1u << ((bits - 1) % 8));
    out.back() |= 1;
    return out;
}

class DLKeyTest : public ::testing::Test {
protected:
    void SetUp() override { plat::headless::Reset(); }
    void TearDown() override { plat::headless::Reset(); }
};

TEST_F(DLKeyTest, TestKeysReadWithTheirSizes) {
    DLKey pub = OurKey("kver", false), priv = OurKey("kver", true);
    ASSERT_TRUE(pub.HasPublic());
    EXPECT_FALSE(pub.HasPrivate());
    ASSERT_TRUE(priv.HasPrivate());
    EXPECT_EQ(pub.ModulusLength(), 256u);
    EXPECT_EQ(pub.Q().BitLength(), 160);
    EXPECT_EQ(OurKey("test128", false).Q().BitLength(), 128);
    // A copy keeps the numbers and flags.
    DLKey copy = priv;
    EXPECT_TRUE(copy.HasPrivate());
    EXPECT_TRUE(copy.P().Equals(priv.P()));
}

TEST_F(DLKeyTest, EncryptedLengthsFollowTheBlockCount) {
    DLKey key = OurKey("kver", true);
    struct Case {
        uint32_t data, encrypted;
    };
    // With a modulus length of 256, a block is 2 × 256 = 512 bytes and carries at most 253 bytes
    // of data, three fewer than the modulus length. So 253 bytes fit one block while 254 need two,
    // giving 4 + 1024. Empty data has no block, just the count.
    for (const Case c : {Case{0, 4}, Case{1, 4 + 512}, Case{253, 4 + 512}, Case{254, 4 + 1024}}) {
        SCOPED_TRACE(c.data);
        const ByteString data(c.data, 0x41);
        const ByteString out = BytesOf(key.Encrypt(data.data(), c.data));
        ASSERT_EQ(out.size(), c.encrypted);
        // The count is stored low byte first, so for these small messages the first byte alone
        // holds it: (1028 - 4) / 512 = 2.
        EXPECT_EQ(out[0], c.encrypted == 4 ? 0 : (c.encrypted - 4) / 512);
        EXPECT_EQ(BytesOf(key.Decrypt(out.data(), static_cast<uint32_t>(out.size()))), data);
    }
    EXPECT_EQ(BytesOf(key.Encrypt("", 0)), ByteString(4, 0));
}

TEST_F(DLKeyTest, DataSurvivesAndEachEncryptionIsFresh) {
    DLKey key = OurKey("kver", true);
    // 300 bytes span two blocks, 253 + 47, and the first is all zeros. Zeros at the front vanish
    // when bytes become a number, so they return only if the block itself records or pads the
    // length.
    ByteString leadingZeros(300, 0x00);
    leadingZeros.back() = 0x17;
    for (const ByteString& data : {leadingZeros, ByteString(253, 0xFF), ByteString{0x00}}) {
        const ByteString a = BytesOf(key.Encrypt(data.data(), static_cast<uint32_t>(data.size())));
        const ByteString b = BytesOf(key.Encrypt(data.data(), static_cast<uint32_t>(data.size())));
        EXPECT_NE(a, b);
        EXPECT_EQ(BytesOf(key.Decrypt(a.data(), static_cast<uint32_t>(a.size()))), data);
        EXPECT_EQ(BytesOf(key.Decrypt(b.data(), static_cast<uint32_t>(b.size()))), data);
    }
}

TEST_F(DLKeyTest, DecryptRefusesShortInputAndPublicKeys) {
    DLKey key = OurKey("kver", true);
    const ByteString out = BytesOf(key.Encrypt("secret", 6));
    // One byte short of the 516 that the count promises, then too short to hold the count at all.
    EXPECT_FALSE(key.Decrypt(out.data(), static_cast<uint32_t>(out.size() - 1)));
    EXPECT_FALSE(key.Decrypt(out.data(), 3));
    const ByteString zeroBlocks(4, 0);
    // A count of zero is a valid message: the result is an empty buffer, not the null one that
    // means failure.
    const SmartPtr<ByteBuffer> empty = key.Decrypt(zeroBlocks.data(), 4);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetLength(), 0u);
    DLKey pub = OurKey("kver", false);
    EXPECT_FALSE(pub.Decrypt(out.data(), static_cast<uint32_t>(out.size())));
    // A default-constructed key has no public numbers to encrypt with.
    EXPECT_FALSE(DLKey().Encrypt("x", 1));
}

TEST_F(DLKeyTest, HalvesOfZeroOrNotBelowPAreRefused) {
    DLKey key = OurKey("kver", true);
    const ByteString good = BytesOf(key.Encrypt("abc", 3));
    const uint32_t L = key.ModulusLength();
    ByteString pBytes;
    key.P().ToBytes(pBytes);
    // Keeps the last L bytes, so an extra leading byte from ToBytes cannot shift p inside the half
    // it overwrites.
    pBytes.erase(pBytes.begin(), pBytes.end() - L);
    struct Case {
        const char* name;
        size_t at;
        ByteString half;
    };
    // Half a starts right after the count at offset 4, and half b follows it at 4 + L. The values
    // sit at the edges of the accepted range: zero, p itself and the largest number L bytes can
    // hold.
    const Case cases[] = {{"a zero", 4, ByteString(L, 0)},
                          {"a = p", 4, pBytes},
                          {"a all ones", 4, ByteString(L, 0xFF)},
                          {"b zero", 4 + L, ByteString(L, 0)},
                          {"b = p", 4 + L, pBytes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a message that is otherwise intact leaves the replaced half as the reason
        // for the refusal.
        ByteString bad = good;
        std::copy(c.half.begin(), c.half.end(), bad.begin() + static_cast<ptrdiff_t>(c.at));
        EXPECT_FALSE(key.Decrypt(bad.data(), static_cast<uint32_t>(bad.size())));
    }
}

TEST_F(DLKeyTest, NoEntropyNoEncryption) {
    // Reading a public key needs no random bytes, so the key still loads; encryption does need
    // them and returns null instead of going on without.
    plat::headless::SetEntropySource([](void*, size_t) { return false; });
    DLKey key = OurKey("kver", false);
    ASSERT_TRUE(key.HasPublic());
    EXPECT_FALSE(key.Encrypt("x", 1));
}

TEST_F(DLKeyTest, KeyEncodingsAndTheirLimits) {
    const ByteString p = TopBitNumber(2047), q = TopBitNumber(160), two{0x02}, three{0x03};
    DLKey key;
    // These numbers have the right sizes but are not a real key: p = 2^2046 + 1 is a multiple of
    // 5. The reader accepts them, so it checks ranges and not primality.
    EXPECT_TRUE(key.ReadPublicKey(Sequence({Integer(p), Integer(q), Integer(two), Integer(three)}).data(),
                                  Sequence({Integer(p), Integer(q), Integer(two), Integer(three)}).size()));
    // The length is rounded down to whole bytes: 2047 / 8 gives 255, although p itself takes 256
    // bytes.
    EXPECT_EQ(key.ModulusLength(), 255u);
    // Value bytes 00 80 read as 128.
    const ByteString withPadded = Sequence({Integer(p), Integer(q), Integer({0x00, 0x80}), Integer(three)});
    ASSERT_TRUE(key.ReadPublicKey(withPadded.data(), withPadded.size()));
    EXPECT_TRUE(key.G().Equals(BigInteger(128)));

    struct Case {
        const char* name;
        ByteString bytes;
        bool ok;
    };
    ByteString longForm = Sequence({Integer(p), Integer(q), Integer(two), Integer(three)});
    // p takes 256 bytes, so its length form was 0x82. Offset 4 holds its tag and offset 5 the
    // form.
    longForm[4 + 1] = 0x83; // p's length form
    ByteString noSequence = Sequence({Integer(p), Integer(q), Integer(two), Integer(three)});
    // Drops the three length bytes of the SEQUENCE, leaving one odd byte directly before p's
    // INTEGER.
    noSequence.erase(noSequence.begin() + 1, noSequence.begin() + 4);
    noSequence[0] = 0x31; // not a SEQUENCE: the byte is skipped
    // The last INTEGER is 02 01 03; without its final byte it still announces one value byte that
    // is no longer there.
    const ByteString truncated = [&] {
        ByteString b = Sequence({Integer(p), Integer(q), Integer(two), Integer(three)});
        b.pop_back();
        return b;
    }();
    const Case cases[] = {
        {"length form 0x83", longForm, false},
        {"first byte skipped", noSequence, true},
        {"last INTEGER cut", truncated, false},
        {"wrong tag", Sequence({Integer(p), Integer(q), {0x04, 0x01, 0x02}, Integer(three)}), false},
        {"p of 8192 bits", Sequence({Integer(TopBitNumber(8192)), Integer(q), Integer(two), Integer(three)}), false},
        {"p zero", Sequence({Integer({0x00}), Integer(q), Integer(two), Integer(three)}), false},
        {"q as long as p", Sequence({Integer(p), Integer(p), Integer(two), Integer(three)}), false},
        {"g of 1", Sequence({Integer(p), Integer(q), Integer({0x01}), Integer(three)}), false},
        {"y of p", Sequence({Integer(p), Integer(q), Integer(two), Integer(p)}), false},
        {"trailing bytes ignored",
         [&] {
             ByteString b = Sequence({Integer(p), Integer(q), Integer(two), Integer(three)});
             b.push_back(0xEE);
             return b;
         }(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a full private key shows that old numbers do not survive: a failed read
        // clears them all, and a successful public read still drops the private part.
        DLKey k = OurKey("kver", true);
        EXPECT_EQ(k.ReadPublicKey(c.bytes.data(), c.bytes.size()), c.ok);
        EXPECT_EQ(k.HasPublic(), c.ok); // a failed read leaves the key empty
        EXPECT_FALSE(k.HasPrivate());
    }
    // The private form needs its fifth INTEGER.
    const ByteString four = Sequence({Integer(p), Integer(q), Integer(two), Integer(three)});
    EXPECT_FALSE(key.ReadPrivateKey(four.data(), four.size()));
}

TEST_F(DLKeyTest, SignaturesOfTheServiceSignerVerify) {
    for (const char* name : {"kver", "test128"}) {
        SCOPED_TRACE(name);
        const testservice::DLKeyPair signer = ServiceKey(name);
        const DLKey key = OurKey(name, false);
        const ByteString data = testing::TextBytes("certificate body");
        const ByteString sig = signer.Sign(data);
        // The signature is r followed by s, each as long as q: 40 bytes for the 160-bit q of kver
        // and 32 for the 128-bit one.
        ASSERT_EQ(sig.size(), 2u * key.Q().ByteLength());
        EXPECT_TRUE(key.VerifySignature(data.data(), static_cast<uint32_t>(data.size()), sig.data(),
                                        static_cast<uint32_t>(sig.size())));

        ByteString flippedData = data;
        flippedData[3] ^= 0x10;
        EXPECT_FALSE(key.VerifySignature(flippedData.data(), static_cast<uint32_t>(flippedData.size()), sig.data(),
                                         static_cast<uint32_t>(sig.size())));
        // For 40 bytes these are offset 0, the first byte of r, and offset 21, the second byte of
        // s.
        for (size_t at : {size_t(0), sig.size() / 2 + 1}) { // in r, in s
            ByteString flipped = sig;
            flipped[at] ^= 0x01;
            EXPECT_FALSE(key.VerifySignature(data.data(), static_cast<uint32_t>(data.size()), flipped.data(),
                                             static_cast<uint32_t>(flipped.size())));
        }
        EXPECT_FALSE(key.VerifySignature(data.data(), static_cast<uint32_t>(data.size()), sig.data(),
                                         static_cast<uint32_t>(sig.size() - 1)));
        // The length stays right here, so the refusal comes from the value of r.
        ByteString zeroR = sig;
        std::fill(zeroR.begin(), zeroR.begin() + static_cast<ptrdiff_t>(sig.size() / 2), 0);
        EXPECT_FALSE(key.VerifySignature(data.data(), static_cast<uint32_t>(data.size()), zeroR.data(),
                                         static_cast<uint32_t>(zeroR.size())));
    }
}

TEST_F(DLKeyTest, ElGamalBlocksCrossWithTheService) {
    for (const char* name : {"kver", "test128"}) {
        SCOPED_TRACE(name);
        testservice::DLKeyPair service = ServiceKey(name);
        DLKey ours = OurKey(name, true);
        ByteString data(300);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 13);
        data[0] = 0;

        // Encrypting and decrypting with one class would hide a layout that just that class
        // understands, so each side reads what the other wrote. 300 bytes make more than one block
        // with either key.
        const ByteString mine = BytesOf(ours.Encrypt(data.data(), static_cast<uint32_t>(data.size())));
        ByteString back;
        ASSERT_TRUE(service.Decrypt(mine, back));
        EXPECT_EQ(back, data);

        const ByteString theirs = service.Encrypt(data);
        EXPECT_EQ(BytesOf(ours.Decrypt(theirs.data(), static_cast<uint32_t>(theirs.size()))), data);
    }
}

} // namespace
} // namespace QenAPI
