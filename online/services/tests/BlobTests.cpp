// Blobs made by the loopback service's writers and signer, parsed here.
#include <gtest/gtest.h>

#include "online/services/AuthCertificate.h"
#include "online/services/AuthPubKeyBlock.h"
#include "online/services/tests/TestKeys.h"
#include "online/testservice/Blobs.h"
#include "platform/headless.h"
#include "platform/system.h"

namespace QenAPI {
namespace {

using testing::KeyFile;
using testing::OurKey;
using testing::ServiceKey;
using testservice::Bytes;
using testservice::ByteWriter;

// Returns the blob even when its bytes are bad, so that tests can ask IsValid and still look at
// the fields. Callers often pass a temporary that is gone before they query the blob, so nothing
// asked later may depend on that buffer.
template <class Blob> SmartPtr<Blob> Parse(const Bytes& bytes) {
    SmartPtr<Blob> blob(new Blob(bytes.data(), static_cast<uint32_t>(bytes.size())));
    blob->UnpackRaw();
    return blob;
}

class BlobTest : public ::testing::Test {
protected:
    // The wall clock belongs to the platform and outlives a test. Resetting it on both sides keeps
    // the time set by the expiry test out of the others.
    void SetUp() override { plat::headless::Reset(); }
    void TearDown() override { plat::headless::Reset(); }

    Bytes UserKey() const { return KeyFile("users.pub"); }

    // The identity section's content: user id, key field, name, communities.
    Bytes Identity(uint32_t userId, const Bytes& key, std::vector<std::pair<uint32_t, uint16_t>> trusts) const {
        ByteWriter w;
        w.U32(userId).Blob16(key).Wide16(u"officer");
        // The count takes one byte, so a list may hold at most 255 entries. Entries are written as
        // given, duplicates included, which lets a test list a community twice.
        w.U8(static_cast<uint8_t>(trusts.size()));
        for (auto [id, trust] : trusts)
            w.U32(id).U16(trust);
        return w.Take();
    }
    // A header, the section count and sections given as (type, declared length, content).
    struct Section {
        uint16_t type;
        int declared; // -1: the content's own length
        Bytes content;
    };
    Bytes Auth2(std::vector<Section> sections, uint16_t family = 1, uint32_t expires = 2000000000) const {
        ByteWriter w;
        // The header takes 2 + 4 + 4 + 2 = 12 bytes, and the sections follow it directly.
        w.U16(family).U32(1000).U32(expires).U16(static_cast<uint16_t>(sections.size()));
        // Only the length field follows `declared`; the content is still written in full, so a
        // wrong value puts the reader out of step with the bytes.
        for (const Section& s : sections)
            w.U16(s.type)
                .U16(static_cast<uint16_t>(s.declared < 0 ? s.content.size() : size_t(s.declared)))
                .Raw(s.content);
        return w.Take();
    }
    // The signature goes on after the blob is built, so even malformed contents carry a proper one
    // and a refusal comes from the contents. The default signer matches the key that most Verify
    // calls use.
    Bytes Signed(const Bytes& bytes, const char* signer = "kblock1") const {
        return testservice::SignBlob(bytes, ServiceKey(signer));
    }
};

TEST_F(BlobTest, FirstFormCertificateReadsAndVerifies) {
    testservice::Certificate1 cert;
    cert.header = {7, 1000, 2000000000};
    cert.userId = 42;
    cert.communityId = 9;
    cert.trust = 5;
    cert.publicKey = UserKey();
    const auto blob = Parse<AuthCertificate>(Signed(testservice::PackCertificate(cert)));
    ASSERT_TRUE(blob->IsValid());
    EXPECT_EQ(blob->GetUserId(), 42u);
    EXPECT_EQ(blob->GetCommunityId(), 9u);
    EXPECT_EQ(blob->GetExpiryTime(), 2000000000u);
    EXPECT_TRUE(blob->GetPublicKey().HasPublic());
    EXPECT_TRUE(blob->Verify(OurKey("kblock1", false)));
    // The blob stays valid although this key did not sign it: IsValid takes no key, so callers
    // need both answers.
    EXPECT_FALSE(blob->Verify(OurKey("kblock2", false)));

    struct Case {
        uint32_t user, community;
        uint16_t minTrust;
        bool matches;
    };
    // A user or community of 0 matches any. Trust is a lower bound, so the certificate's 5
    // satisfies 5 but not 6. Naming user 43 or community 8 fails although the trust would be
    // enough.
    for (const Case c : {Case{0, 0, 5, true}, Case{0, 0, 6, false}, Case{42, 9, 5, true}, Case{43, 0, 1, false},
                         Case{0, 8, 1, false}, Case{42, 0, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.user) + " " + std::to_string(c.community) + " " + std::to_string(c.minTrust));
        EXPECT_EQ(blob->Matches(c.user, c.community, c.minTrust), c.matches);
    }
    // A bad key in the first form spoils the certificate.
    cert.publicKey = Bytes{0x30, 0x00};
    // 30 00 is an empty DER sequence: well formed, but with none of the numbers a key needs.
    EXPECT_FALSE(Parse<AuthCertificate>(Signed(testservice::PackCertificate(cert)))->IsValid());
}

TEST_F(BlobTest, ABlobWithoutSignatureBytesIsNotValid) {
    const Bytes unsignedBytes = Auth2({{0, -1, Identity(5, UserKey(), {{1, 3}})}});
    const auto blob = Parse<Auth2Certificate>(unsignedBytes);
    EXPECT_FALSE(blob->IsValid());
    EXPECT_EQ(blob->GetUserId(), 5u); // the fields were read all the same
    EXPECT_FALSE(blob->Verify(OurKey("kblock1", false)));
    // Neither input can hold the 12-byte header; reading must end in an invalid blob.
    EXPECT_FALSE(Parse<Auth2Certificate>(Bytes{})->IsValid());
    EXPECT_FALSE(Parse<Auth2Certificate>(Bytes{1, 2, 3})->IsValid());
}

TEST_F(BlobTest, SecondFormWithNoSections) {
    const auto blob = Parse<Auth2Certificate>(Signed(Auth2({})));
    ASSERT_TRUE(blob->IsValid());
    // The header alone: the signature behind it is not counted.
    EXPECT_EQ(blob->GetSignedLength(), 12);
    EXPECT_EQ(blob->GetUserId(), 0u);
    EXPECT_TRUE(blob->GetUserName().empty());
    EXPECT_TRUE(blob->Verify(OurKey("kblock1", false)));
    EXPECT_FALSE(blob->Matches(0, 0, 0)); // no communities at all
}

TEST_F(BlobTest, SectionsAreWalkedByTheirDeclaredLengths) {
    // Community 1 comes first with trust 3 and again with trust 8, to show which entry is kept.
    const Bytes identity = Identity(77, UserKey(), {{1, 3}, {2, 9}, {1, 8}});
    struct Case {
        const char* name;
        std::vector<Section> sections;
        bool valid;
    };
    ByteWriter item1, item2, attribute;
    // Both items use id 4, so the second has to displace the first, and the lengths 2 and 1 tell
    // them apart.
    item1.U32(4).Blob16(Bytes{1, 2});
    item2.U32(4).Blob16(Bytes{3});
    attribute.Wide16(u"rank").Wide16(u"sergeant");
    // The walk goes by declared lengths. Surplus bytes inside a section are stepped over, while a
    // length that cuts into the identity's last trust entry spoils the blob. In the bad key row
    // the key is a DER sequence holding only the integer 5; the sound identity after it does not
    // make the blob valid again.
    const Case cases[] = {
        {"type 7 of 5 bytes skipped", {{7, -1, Bytes(5, 0xEE)}, {0, -1, identity}}, true},
        {"identity longer than its content",
         {{0, int(identity.size()) + 3,
           [&] {
               // The three padding bytes make the declared length true, so the walk lands on the
               // end of the section and not inside what follows.
               Bytes b = identity;
               b.insert(b.end(), 3, 0xAA);
               return b;
           }()}},
         true},
        {"identity shorter than its content", {{0, int(identity.size()) - 1, identity}}, false},
        {"declared past the end", {{7, 50, Bytes(5, 0)}}, false},
        {"bad key before sound sections",
         {{0, -1, Identity(77, Bytes{0x30, 0x03, 0x02, 0x01, 0x05}, {{1, 3}})}, {0, -1, identity}},
         false},
        {"items and attributes",
         {{0, -1, identity}, {1, -1, item1.Take()}, {1, -1, item2.Take()}, {2, -1, attribute.Take()}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blob = Parse<Auth2Certificate>(Signed(Auth2(c.sections)));
        // An assertion, so the field checks below run only on a blob with the expected validity.
        ASSERT_EQ(blob->IsValid(), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(blob->GetUserId(), 77u);
        EXPECT_EQ(blob->GetUserName(), u"officer");
        // Community 1 was listed twice: the later trust holds.
        EXPECT_EQ(blob->GetCommunityTrusts().at(1), 8);
        EXPECT_EQ(blob->GetCommunityTrusts().at(2), 9);
        EXPECT_TRUE(blob->Verify(OurKey("kblock1", false)));
    }
    // Index 5 is the row with items and attributes; a row inserted before it would shift the
    // index.
    const auto withItems = Parse<Auth2Certificate>(Signed(Auth2(cases[5].sections)));
    ASSERT_EQ(withItems->GetDataItems().size(), 1u);
    EXPECT_EQ(withItems->GetDataItems().at(4)->GetLength(), 1u); // the later item replaced the first
    EXPECT_EQ(withItems->GetAttributes().at(u"rank"), u"sergeant");
}

TEST_F(BlobTest, SecondFormMatchesByCommunityTrusts) {
    struct Case {
        std::vector<std::pair<uint32_t, uint16_t>> trusts;
        uint32_t user, community;
        uint16_t minTrust;
        bool matches;
    };
    // With community 0 any listed trust may reach the minimum: 7 satisfies 5. A named community
    // counts by its own trust alone, so community 1 with 3 fails although community 2 has 7. An
    // unlisted one fails even at minimum 0, and a wrong user fails whatever the trusts.
    const Case cases[] = {
        {{{1, 3}, {2, 7}}, 0, 0, 5, true},  {{{1, 3}, {2, 4}}, 0, 0, 5, false}, {{{1, 3}, {2, 7}}, 0, 1, 5, false},
        {{{1, 3}, {2, 7}}, 0, 2, 5, true},  {{{1, 3}, {2, 7}}, 0, 3, 0, false}, {{{1, 3}, {2, 7}}, 78, 0, 1, false},
        {{{1, 3}, {2, 7}}, 77, 2, 7, true},
    };
    for (const Case& c : cases) {
        const auto blob = Parse<Auth2Certificate>(Signed(Auth2({{0, -1, Identity(77, UserKey(), c.trusts)}})));
        ASSERT_TRUE(blob->IsValid());
        EXPECT_EQ(blob->Matches(c.user, c.community, c.minTrust), c.matches)
            << c.user << " " << c.community << " " << c.minTrust;
    }
}

TEST_F(BlobTest, KeyBlocksVerifyCertificatesWithAnyOfTheirKeys) {
    testservice::PubKeyBlock block;
    block.header = {0, 1000, 2000000000};
    block.blockId = 3;
    block.publicKeys = {KeyFile("kblock1.pub"), KeyFile("kblock2.pub")};
    // Two levels of signing: \"kver\" signs the block, and the keys inside the block then vouch
    // for certificates.
    const auto keys = Parse<AuthPubKeyBlock>(Signed(testservice::PackKeyBlock(block), "kver"));
    ASSERT_TRUE(keys->IsValid());
    EXPECT_EQ(keys->GetBlockId(), 3);
    EXPECT_EQ(keys->GetKeys().size(), 2u);
    EXPECT_TRUE(keys->Verify(OurKey("kver", false)));

    const Bytes body = Auth2({{0, -1, Identity(77, UserKey(), {{1, 3}})}});
    EXPECT_TRUE(keys->VerifyCertificate(*Parse<Auth2Certificate>(Signed(body, "kblock2"))));
    EXPECT_TRUE(keys->VerifyCertificate(*Parse<Auth2Certificate>(Signed(body, "kblock1"))));
    // The signature is genuine, but \"auth\" is not among the block's two keys.
    EXPECT_FALSE(keys->VerifyCertificate(*Parse<Auth2Certificate>(Signed(body, "auth"))));
    EXPECT_FALSE(keys->VerifyCertificate(*Parse<Auth2Certificate>(body))); // not valid: no signature

    block.publicKeys.clear();
    // A block without keys is invalid, although its own signature is in order.
    EXPECT_FALSE(Parse<AuthPubKeyBlock>(Signed(testservice::PackKeyBlock(block), "kver"))->IsValid());
    block.publicKeys = {KeyFile("kblock1.pub"), Bytes{0x30, 0x00}};
    // One unreadable key spoils the whole block, even next to a good one.
    EXPECT_FALSE(Parse<AuthPubKeyBlock>(Signed(testservice::PackKeyBlock(block), "kver"))->IsValid());
}

TEST_F(BlobTest, ExpiryFollowsTheWallClock) {
    const uint32_t expires = 1800000000;
    const auto blob = Parse<Auth2Certificate>(Signed(Auth2({}, 1, expires)));
    ASSERT_TRUE(blob->IsValid());
    plat::headless::SetWallClock(expires);
    // A certificate has expired once the wall clock plus the offset reaches the expiry time; the
    // exact second already counts.
    EXPECT_TRUE(blob->IsExpired(0));
    plat::headless::SetWallClock(expires - 1);
    EXPECT_FALSE(blob->IsExpired(0));
    EXPECT_TRUE(blob->IsExpired(1)); // a second ahead
    plat::headless::SetWallClock(expires + 100);
    // expires + 100 - 101 is one second before expiry.
    EXPECT_FALSE(blob->IsExpired(-101)); // the server's clock behind ours
    // This blob is unsigned and so not valid, and it counts as expired even though the offset
    // moves the time far before its expiry.
    EXPECT_TRUE(Parse<Auth2Certificate>(Auth2({}, 1, expires))->IsExpired(-1000000));
}

TEST_F(BlobTest, FamilyHasNoEffect) {
    // The smallest value, the default of Auth2 and the largest. The family is read back as
    // written, while Verify and Matches answer the same for each.
    for (uint16_t family : {0, 1, 0xFFFF}) {
        SCOPED_TRACE(family);
        const auto blob = Parse<Auth2Certificate>(Signed(Auth2({{0, -1, Identity(77, UserKey(), {{1, 7}})}}, family)));
        ASSERT_TRUE(blob->IsValid());
        EXPECT_EQ(blob->GetFamily(), family);
        EXPECT_TRUE(blob->Verify(OurKey("kblock1", false)));
        EXPECT_TRUE(blob->Matches(77, 1, 7));
    }
}

} // namespace
} // namespace QenAPI
