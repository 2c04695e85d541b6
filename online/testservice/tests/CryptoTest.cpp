// The service's cryptography checked against independent arithmetic: GMP for
// the keys, the signer and the ElGamal blocks, OpenSSL's command-line output
// for Blowfish.
#include <gmp.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "online/testservice/Blobs.h"
#include "online/testservice/Crypto.h"
#include "online/testservice/Keys.h"
#include "online/testservice/tests/ServiceFixture.h"
#include "platform/files.h"

namespace testservice::test {
namespace {

// A file that can't be opened yields an empty result instead of an error, so a missing key shows
// up later as a failed size check or a failed ReadPrivate.
Bytes ReadFile(const std::string& name) {
    std::ifstream in(std::string(VESK_TESTSERVICE_DATA) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A GMP integer that frees itself.
struct Z {
    mpz_t v;
    Z() { mpz_init(v); }
    explicit Z(const Bytes& bigEndian) {
        mpz_init(v);
        // mpz_init already sets the value to zero, so empty input stands for 0 and needs no
        // import.
        if (!bigEndian.empty()) mpz_import(v, bigEndian.size(), 1, 1, 1, 0, bigEndian.data());
    }
    ~Z() { mpz_clear(v); }
    // A copied mpz_t would share its digit storage, and both destructors would then clear it. This
    // also makes GmpKey uncopyable, so pass it by reference.
    Z(const Z&) = delete;
    // Gives the value big-endian, padded with zeros on the left to exactly the given width: 0x0102
    // at width 4 becomes 00 00 01 02. Zero exports no bytes and comes out as all zeros.
    Bytes ToBytes(size_t width) const {
        Bytes out(width, 0);
        size_t n = 0;
        Bytes tmp((mpz_sizeinbase(v, 2) + 7) / 8 + 1);
        mpz_export(tmp.data(), &n, 1, 1, 1, 0, v);
        // A value too large for the width gives an empty result, never a truncated number.
        if (n > width) return {};
        std::copy_n(tmp.begin(), n, out.begin() + static_cast<ptrdiff_t>(width - n));
        return out;
    }
};

// The numbers of a SEQUENCE of INTEGERs, read apart from the service's reader.
std::vector<Bytes> Integers(const Bytes& der) {
    std::vector<Bytes> out;
    size_t at = 2;
    if (der.size() < 2 || der[0] != 0x30) return out;
    // In the long form the low seven bits count the length bytes that follow. A start of 30 82 03
    // 39 moves the first INTEGER from offset 2 to offset 4.
    if (der[1] & 0x80) at += der[1] & 0x7F;
    while (at + 2 <= der.size() && der[at] == 0x02) {
        size_t n = der[at + 1], head = 2;
        if (n == 0x81) n = der[at + 2], head = 3;
        if (n == 0x82) n = static_cast<size_t>(der[at + 2]) << 8 | der[at + 3], head = 4;
        // A value that runs past the end discards the numbers already read, so the caller sees an
        // empty list and not a partial key.
        if (at + head + n > der.size()) return {};
        // The zero byte DER puts before a number whose top bit is set is kept here; it doesn't
        // change the value mpz_import reads.
        out.emplace_back(der.begin() + static_cast<ptrdiff_t>(at + head),
                         der.begin() + static_cast<ptrdiff_t>(at + head + n));
        at += head + n;
    }
    return out;
}

// The INTEGERs are taken in the order p, q, g, y, x. A public file stops after y, which leaves x
// at zero, so the same type serves .key and .pub files.
struct GmpKey {
    Z p, q, g, y, x;
    explicit GmpKey(const Bytes& der) {
        const auto v = Integers(der);
        // GoogleTest's fatal ASSERT macros can't be used in a constructor, so the check is
        // non-fatal and the return below keeps the missing entries from being read. All the
        // numbers then stay zero.
        EXPECT_GE(v.size(), 4u);
        if (v.size() < 4) return;
        mpz_import(p.v, v[0].size(), 1, 1, 1, 0, v[0].data());
        mpz_import(q.v, v[1].size(), 1, 1, 1, 0, v[1].data());
        mpz_import(g.v, v[2].size(), 1, 1, 1, 0, v[2].data());
        mpz_import(y.v, v[3].size(), 1, 1, 1, 0, v[3].data());
        if (v.size() > 4) mpz_import(x.v, v[4].size(), 1, 1, 1, 0, v[4].data());
    }
    // Length of p in bytes, which is also the length of each of the two numbers in an ElGamal
    // block: 128 for a 1024-bit p, 256 for a 2048-bit one.
    size_t Half() const { return mpz_sizeinbase(p.v, 2) / 8; }
};

// The verification equation of the clients, e truncated as they truncate it.
bool GmpVerify(const GmpKey& k, const Bytes& data, const Bytes& signature) {
    // A signature is r followed by s, each as wide as q in whole bytes: 40 bytes in total for a
    // 160-bit q, 32 for a 128-bit one.
    const size_t qBits = mpz_sizeinbase(k.q.v, 2), qBytes = (qBits + 7) / 8;
    if (signature.size() != 2 * qBytes) return false;
    const Bytes d = Md5(data);
    Z e, r(Bytes(signature.begin(), signature.begin() + static_cast<ptrdiff_t>(qBytes))),
        s(Bytes(signature.begin() + static_cast<ptrdiff_t>(qBytes), signature.end()));
    // With q longer than 128 bits the whole MD5 digest fits below q and is used unchanged.
    if (128 < qBits) {
        mpz_import(e.v, 16, 1, 1, 1, 0, d.data());
    } else {
        mpz_import(e.v, qBytes, 1, 1, 1, 0, d.data());
        // Shifting leaves e one bit shorter than q, and so below it. For a 128-bit q the shift is
        // 128 - 128 + 1 = 1, which drops the lowest bit of the digest.
        mpz_fdiv_q_2exp(e.v, e.v, 8 * qBytes - qBits + 1);
    }
    if (mpz_sgn(r.v) == 0) return false;
    Z a, b, v;
    // The signature holds when ((g^s * y^r mod p) + e) mod q equals r. Since y = g^x, the product
    // is g^(s + x*r), which gives back the signer's one-time power. The reduction by p has to come
    // before e is added, because reducing by q first gives another number.
    mpz_powm(a.v, k.g.v, s.v, k.p.v);
    mpz_powm(b.v, k.y.v, r.v, k.p.v);
    mpz_mul(v.v, a.v, b.v);
    mpz_mod(v.v, v.v, k.p.v);
    mpz_add(v.v, v.v, e.v);
    mpz_mod(v.v, v.v, k.q.v);
    return mpz_cmp(v.v, r.v) == 0;
}

// Each name stands for a .key and a .pub file in the data folder. A new pair is checked by the
// test below only once it is listed here.
const char* const kKeyNames[] = {"kver", "kblock1", "kblock2", "dir",     "auth",        "profile",
                                 "chat", "game",    "users",   "test128", "user-tester", "user-tester2"};

TEST(Keys, EveryCheckedInPairIsSound) {
    for (const char* name : kKeyNames) {
        SCOPED_TRACE(name);
        const GmpKey k(ReadFile(std::string(name) + ".key"));
        Z t;
        mpz_powm(t.v, k.g.v, k.x.v, k.p.v);
        EXPECT_EQ(mpz_cmp(t.v, k.y.v), 0) << "y = g^x mod p";
        mpz_powm(t.v, k.g.v, k.q.v, k.p.v);
        EXPECT_EQ(mpz_cmp_ui(t.v, 1), 0) << "g^q mod p = 1";
        // g = 1 would pass the check above trivially. With g other than 1 and q prime, g^q = 1
        // means that the order of g is exactly q.
        EXPECT_NE(mpz_cmp_ui(k.g.v, 1), 0);
        // GMP returns 0 for a composite number and 1 or 2 for a probable or proven prime, so
        // anything above 0 passes.
        EXPECT_GT(mpz_probab_prime_p(k.p.v, 25), 0);
        EXPECT_GT(mpz_probab_prime_p(k.q.v, 25), 0);
        const size_t pBits = mpz_sizeinbase(k.p.v, 2), qBits = mpz_sizeinbase(k.q.v, 2);
        EXPECT_TRUE((pBits == 2048 && qBits == 160) || (pBits == 1024 && qBits == 128)) << pBits << "/" << qBits;
        DLKeyPair ours;
        ASSERT_TRUE(ours.ReadPrivate(ReadFile(std::string(name) + ".key")));
        // The comparison is byte for byte, so the service must encode the public half exactly as
        // the .pub file does, not merely with equal numbers.
        EXPECT_EQ(ours.PublicDer(), ReadFile(std::string(name) + ".pub"));
    }
}

TEST(Signer, SignaturesVerifyWithGmpAndFailAfterAFlippedBit) {
    const Bytes data = {'c', 'e', 'r', 't', 'i', 'f', 'i', 'c', 'a', 't', 'e'};
    for (const char* name : {"kver", "test128"}) {
        SCOPED_TRACE(name);
        DLKeyPair key;
        ASSERT_TRUE(key.ReadPrivate(ReadFile(std::string(name) + ".key")));
        // The checker is built from the public file alone, so it has no access to x, just like a
        // client.
        const GmpKey gmp(ReadFile(std::string(name) + ".pub"));
        for (int round = 0; round < 4; ++round) {
            const Bytes signature = key.Sign(data);
            EXPECT_TRUE(GmpVerify(gmp, data, signature));
            EXPECT_TRUE(key.Verify(data, signature));
            Bytes flipped = signature;
            // The rounds flip a bit in bytes 0, 7, 14 and 21. With halves of 16 or 20 bytes the
            // first three fall in r and the last in s, so damage to either half is covered.
            flipped[static_cast<size_t>(round) * 7 % flipped.size()] ^= 0x10;
            EXPECT_FALSE(GmpVerify(gmp, data, flipped));
            Bytes other = data;
            other[static_cast<size_t>(round)] ^= 1;
            EXPECT_FALSE(GmpVerify(gmp, other, signature));
        }
    }
}

TEST(ElGamal, ServiceBlocksDecryptWithGmpAndBack) {
    DLKeyPair key;
    ASSERT_TRUE(key.ReadPrivate(ReadFile("test128.key")));
    const GmpKey gmp(ReadFile("test128.key"));
    const size_t L = gmp.Half();
    ASSERT_EQ(L, key.BlockHalf());
    // Each block carries at most L - 3 bytes of data, so this length fills two blocks and leaves
    // five bytes for a third. With L = 128 that is 2 * 125 + 5 = 255 bytes.
    Bytes data(2 * (L - 3) + 5);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37);
    data[0] = 0; // leading zero bytes survive

    const Bytes enc = key.Encrypt(data);
    // Four header bytes, the first being the block count, then 2 * L bytes for each block: 4 + 2 *
    // 128 * 3 = 772 when L is 128.
    ASSERT_EQ(enc.size(), 4 + 2 * L * 3);
    EXPECT_EQ(enc[0], 3);
    Bytes decoded;
    for (size_t block = 0; block < 3; ++block) {
        const size_t at = 4 + 2 * L * block;
        Z a(Bytes(enc.begin() + static_cast<ptrdiff_t>(at), enc.begin() + static_cast<ptrdiff_t>(at + L)));
        Z b(Bytes(enc.begin() + static_cast<ptrdiff_t>(at + L), enc.begin() + static_cast<ptrdiff_t>(at + 2 * L)));
        Z t, m;
        // a is g^k and b is y^k * m, so a^x equals y^k, and multiplying b by its inverse mod p
        // leaves m.
        mpz_powm(t.v, a.v, gmp.x.v, gmp.p.v);
        ASSERT_NE(mpz_invert(t.v, t.v, gmp.p.v), 0);
        mpz_mul(m.v, b.v, t.v);
        mpz_mod(m.v, m.v, gmp.p.v);
        // The plaintext number is one byte shorter than p. Its last byte counts the data bytes,
        // which sit directly before it. With L = 128 a full block has data at 1 to 125 and the
        // count at 126.
        const Bytes mb = m.ToBytes(L - 1);
        const size_t k = mb.back();
        ASSERT_LE(k, L - 3);
        decoded.insert(decoded.end(), mb.end() - 1 - static_cast<ptrdiff_t>(k), mb.end() - 1);
    }
    EXPECT_EQ(decoded, data);

    // And the other way: a block made with GMP opens with the service's key.
    Bytes m(L - 1, 0);
    const Bytes secret = {0, 1, 2, 3, 4};
    // Same layout built by hand: with L = 128 the five secret bytes land at 121 to 125 and the
    // count 5 at 126. The secret starts with 0 to show that the count, not the first nonzero byte,
    // marks where the data begins.
    std::copy(secret.begin(), secret.end(), m.end() - 1 - static_cast<ptrdiff_t>(secret.size()));
    m.back() = static_cast<uint8_t>(secret.size());
    Z mz(m), kz, a, b, s;
    // A fixed exponent will do here, because the opener needs only a and x to recover y^k.
    mpz_set_ui(kz.v, 123456789);
    mpz_powm(a.v, gmp.g.v, kz.v, gmp.p.v);
    mpz_powm(s.v, gmp.y.v, kz.v, gmp.p.v);
    mpz_mul(b.v, s.v, mz.v);
    mpz_mod(b.v, b.v, gmp.p.v);
    Bytes block = {1, 0, 0, 0};
    const Bytes ab = a.ToBytes(L), bb = b.ToBytes(L);
    block.insert(block.end(), ab.begin(), ab.end());
    block.insert(block.end(), bb.begin(), bb.end());
    Bytes opened;
    ASSERT_TRUE(key.Decrypt(block, opened));
    EXPECT_EQ(opened, secret);
    // One byte less and the length no longer matches the block count in the header, which Decrypt
    // must refuse.
    block.pop_back();
    EXPECT_FALSE(key.Decrypt(block, opened));
}

TEST(Blowfish, MessageModeMatchesOpenSslAndItsLengthRules) {
    BlowfishMessage key;
    ASSERT_TRUE(key.SetKey(Bytes(8, 0)));
    EXPECT_EQ(key.Encrypt(Bytes{}), B({0x01, 0x49, 0x33, 0xE0, 0xCD, 0xAF, 0xF6, 0xE4}));
    // The size is n + 5 rounded up to a multiple of eight: 3 + 5 = 8 fits one block, 4 + 5 = 9
    // needs two, 11 + 5 = 16 still fits two and 12 + 5 = 17 needs three. The pairs sit on both
    // sides of each step.
    const std::pair<size_t, size_t> lengths[] = {{3, 8}, {4, 16}, {5, 16}, {11, 16}, {12, 24}, {13, 24}};
    for (const auto& [n, size] : lengths) {
        const Bytes data(n, 0x5A);
        const Bytes enc = key.Encrypt(data);
        EXPECT_EQ(enc.size(), size) << n;
        Bytes back;
        EXPECT_TRUE(key.Decrypt(enc.data(), enc.size(), back));
        EXPECT_EQ(back, data);
    }
    Bytes out;
    EXPECT_FALSE(key.Decrypt(nullptr, 0, out));
    const Bytes seven(7, 1);
    // Input that isn't a whole number of eight-byte blocks is refused, as is empty input above.
    EXPECT_FALSE(key.Decrypt(seven.data(), seven.size(), out));
    EXPECT_FALSE(key.SetKey(Bytes(4, 1)));
    EXPECT_FALSE(key.SetKey(Bytes(57, 1)));
    EXPECT_TRUE(key.Encrypt(Bytes{1}).empty()); // a failed SetKey leaves no key
}

TEST(Blobs, SignedFormsHaveTheirLayoutAndVerify) {
    DLKeyPair signer;
    ASSERT_TRUE(signer.ReadPrivate(ReadFile("kblock1.key")));
    const GmpKey gmp(ReadFile("kblock1.pub"));
    const Bytes holder = ReadFile("dir.pub");

    Certificate1 c1;
    c1.header = {7, 100, 200};
    // Four different bytes, so a wrong byte order can't go unnoticed in the layout check.
    c1.userId = 0x01020304;
    c1.communityId = 9;
    c1.trust = 5;
    c1.publicKey = holder;
    const Bytes raw1 = PackCertificate(c1);
    ASSERT_EQ(raw1.size(), 22 + holder.size());
    // All fields are little-endian: header 2 + 4 + 4 bytes, user id 4, community id 4, trust 2 and
    // key length 2, which makes 22 bytes before the key itself.
    EXPECT_EQ(Bytes(raw1.begin(), raw1.begin() + 22), B({0x07,
                                                         0x00,
                                                         0x64,
                                                         0x00,
                                                         0x00,
                                                         0x00,
                                                         0xC8,
                                                         0x00,
                                                         0x00,
                                                         0x00,
                                                         0x04,
                                                         0x03,
                                                         0x02,
                                                         0x01,
                                                         0x09,
                                                         0x00,
                                                         0x00,
                                                         0x00,
                                                         0x05,
                                                         0x00,
                                                         static_cast<int>(holder.size() & 0xFF),
                                                         static_cast<int>(holder.size() >> 8)}));

    Certificate2 c2;
    c2.userId = 42;
    c2.publicKey = holder;
    c2.userName = u"ab";
    c2.trusts = {{1, 3}};
    c2.attributes[u"k"] = u"v";
    const Bytes raw2 = PackCertificate(c2);
    // Two sections: the identity, then the attribute.
    EXPECT_EQ(raw2[10], 2);
    // The ten header bytes and the two-byte section count put the first section's type at 12 and
    // its length at 14.
    EXPECT_EQ(raw2[12], 0);
    const size_t identity = static_cast<size_t>(raw2[14] | raw2[15] << 8);
    // User id 4, key length 2, the key, name length 2, two UTF-16 characters 4, trust count 1 and
    // a single trust of 6.
    EXPECT_EQ(identity, 4 + 2 + holder.size() + 2 + 4 + 1 + 6);
    // Type 2, length 8, then name and value, each a 16-bit character count followed by UTF-16LE.
    // The length leaves out the section's own four-byte head.
    EXPECT_EQ(Bytes(raw2.end() - 12, raw2.end()),
              B({0x02, 0x00, 0x08, 0x00, 0x01, 0x00, 'k', 0x00, 0x01, 0x00, 'v', 0x00}));

    PubKeyBlock block;
    block.blockId = 3;
    block.publicKeys = {ReadFile("kblock1.pub"), ReadFile("kblock2.pub")};
    const Bytes rawBlock = PackKeyBlock(block);
    // Past the ten header bytes come the block id, 3, and the number of keys, 2.
    EXPECT_EQ(Bytes(rawBlock.begin() + 10, rawBlock.begin() + 14), B({0x03, 0x00, 0x02, 0x00}));

    for (const Bytes* raw : {&raw1, &raw2, &rawBlock}) {
        const Bytes blob = SignBlob(*raw, signer);
        // The signature is appended to the unchanged raw bytes. Forty bytes are two halves of 20,
        // as the signer's q is 160 bits long.
        ASSERT_EQ(blob.size(), raw->size() + 40);
        EXPECT_TRUE(GmpVerify(gmp, *raw, Bytes(blob.begin() + static_cast<ptrdiff_t>(raw->size()), blob.end())));
    }
}

} // namespace
} // namespace testservice::test

namespace testservice::test {
namespace {

TEST(KeySet, LoadsTheCheckedInSetAndNamesAMissingKey) {
    KeySet keys;
    std::string error;
    ASSERT_TRUE(keys.Load(VESK_TESTSERVICE_DATA, {"dir", "auth"}, error)) << error;
    EXPECT_TRUE(keys.verifier.HasPrivate());
    ASSERT_EQ(keys.block.size(), 2u);
    EXPECT_TRUE(keys.servers.at("auth").HasPrivate());
    EXPECT_FALSE(keys.Load(VESK_TESTSERVICE_DATA, {"nosuch"}, error));
    EXPECT_NE(error.find("nosuch.key"), std::string::npos);
}

TEST(KeySet, CheckedInKeyBlockListsTheBlockKeysSignedWithTheVerifier) {
    KeySet keys;
    std::string error;
    ASSERT_TRUE(keys.Load(VESK_TESTSERVICE_DATA, {}, error)) << error;
    const Bytes blob = ReadFile(kKeyBlockFile);
    // With a block file present, Load hands out its exact bytes instead of signing a fresh block.
    EXPECT_EQ(keys.keyBlock, blob);
    PubKeyBlock block;
    size_t signedLength = 0;
    ASSERT_TRUE(ReadKeyBlock(blob, block, signedLength));
    EXPECT_EQ(keys.keyBlockId, block.blockId);
    EXPECT_EQ(block.publicKeys, (std::vector<Bytes>{ReadFile("kblock1.pub"), ReadFile("kblock2.pub")}));
    EXPECT_EQ(block.header.expires, kKeyBlockExpires);
    // ReadKeyBlock reports where the signed part ends; everything after that point is the
    // signature.
    const auto cut = blob.begin() + static_cast<ptrdiff_t>(signedLength);
    EXPECT_TRUE(GmpVerify(GmpKey(ReadFile("kver.pub")), Bytes(blob.begin(), cut), Bytes(cut, blob.end())));
    // Counter-check: a key other than the verifier must not fit the same signature.
    EXPECT_FALSE(GmpVerify(GmpKey(ReadFile("kblock1.pub")), Bytes(blob.begin(), cut), Bytes(cut, blob.end())));

    // Users with a pair in the folder get it; others have none here.
    keys.LoadUserKeys(VESK_TESTSERVICE_DATA, {"Tester", "nobody"});
    // The name given as "Tester" is stored under its lower-case form, so lookups have to use that.
    ASSERT_EQ(keys.users.count("tester"), 1u);
    EXPECT_EQ(keys.users.count("nobody"), 0u);
    EXPECT_EQ(keys.users.at("tester").PublicDer(), ReadFile("user-tester.pub"));

    // A block that does not read is an error, not a silent new one.
    const std::string dir = ::testing::TempDir() + "/keyset-bad-block";
    plat::CreateDirectory(dir);
    // The temporary folder may survive from an earlier run, and this test ends by leaving a bad
    // block in it. Without the delete, the first Load below would read that block and fail.
    plat::DeleteFile(dir + "/" + kKeyBlockFile);
    for (const char* name : {"kver", "kblock1", "kblock2", "users"}) {
        const Bytes key = ReadFile(std::string(name) + ".key");
        ASSERT_TRUE(plat::WriteFileAtomic(dir + "/" + name + ".key", key.data(), key.size()));
    }
    KeySet made;
    ASSERT_TRUE(made.Load(dir, {}, error)) << error; // no block file: made from the block keys
    ASSERT_TRUE(ReadKeyBlock(made.keyBlock, block, signedLength));
    EXPECT_EQ(block.publicKeys[1], ReadFile("kblock2.pub"));
    const uint8_t shortBlock[] = {1, 0, 0, 0};
    ASSERT_TRUE(plat::WriteFileAtomic(dir + "/" + kKeyBlockFile, shortBlock, sizeof shortBlock));
    // The same folder loaded a moment ago, so the four-byte block file is the only thing that can
    // make this fail.
    EXPECT_FALSE(made.Load(dir, {}, error));
    EXPECT_NE(error.find(kKeyBlockFile), std::string::npos);
}

} // namespace
} // namespace testservice::test
