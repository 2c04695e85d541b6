// The patch signature check against the test publisher's pair, with signatures
// made by the service's signer: what passes, and every way one must not.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <string>
#include <vector>

#include "online/services/PatchSignature.h"
#include "online/testservice/PatchSigning.h"
#include "online/testservice/TextFile.h"
#include "platform/tests/TempDir.h"

namespace QenAPI::test {
namespace {

// Signs a patch with the test publisher's private key and checks that verification passes for
// exactly that file, name and public key. SetUp loads the key pair and writes the patch into a
// temporary folder before each test. The tests then vary one input at a time and send it through
// Check to the verifier, with foreign keys generated on the spot. The remaining tests pin down the
// layout of the signed message and the size limit on key files.
std::string DataFile(const std::string& name) {
    std::string text;
    testservice::ReadWholeFile(std::string(VESK_TESTSERVICE_DATA) + "/" + name, text);
    return text;
}

// A fresh key of the kind as PEM (public half, or the private half).
std::string MadeKey(const char* kind, bool privateHalf, const char* parameter = nullptr) {
    // The parameter is passed on only when given: "EC" needs a curve such as "P-256", while
    // "ED25519" takes none.
    EVP_PKEY* key =
        parameter ? EVP_PKEY_Q_keygen(nullptr, nullptr, kind, parameter) : EVP_PKEY_Q_keygen(nullptr, nullptr, kind);
    BIO* bio = BIO_new(BIO_s_mem());
    if (privateHalf)
        PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    else
        PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    // The pointer leads into the memory that the BIO owns, so the text must be copied into the
    // string before BIO_free.
    const long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

class PatchSignature : public ::testing::Test {
protected:
    void SetUp() override {
        publicKey = DataFile("patchkey.pub");
        privateKey = DataFile(testservice::kPatchKeyFile);
        // DataFile drops the result of its read, so an unusable key file has to be caught here,
        // before a test signs with empty text.
        ASSERT_FALSE(publicKey.empty());
        ASSERT_FALSE(privateKey.empty());
        // The i / 300 term shifts the pattern, which would otherwise repeat every 256 bytes. Byte
        // 300, for example, is 2100 + 1 = 2101, which is 53 in eight bits, where i * 7 alone gives
        // 52.
        patch = std::string(70000, '\0');
        for (size_t i = 0; i < patch.size(); ++i)
            patch[i] = static_cast<char>(i * 7 + i / 300);
        folder.Write("patch.bin", patch);
    }
    // The file on disk and the name under which it was signed are separate arguments, so a test
    // can change either one alone.
    bool Check(const std::string& file, const std::string& name, const testservice::Bytes& signature,
               const std::string& key) {
        return VerifyPatchFile(folder / file, name, signature.data(), signature.size(),
                               reinterpret_cast<const uint8_t*>(key.data()), key.size());
    }
    plat::test::TempDir folder;
    std::string publicKey, privateKey, patch;
};

TEST_F(PatchSignature, OnlyTheSignatureOfThisFileUnderThisNameAndKeyPasses) {
    const testservice::Bytes good = testservice::SignPatch(privateKey, patch, "patch.bin");
    ASSERT_EQ(good.size(), kPatchSignatureBytes);
    testservice::Bytes flipped = good;
    flipped[10] ^= 0x01;
    const testservice::Bytes cut(good.begin(), good.end() - 1);
    testservice::Bytes longer = good;
    longer.push_back(0);
    std::string changed = patch;
    // One bit changes in the middle of the patch and the length stays at 70000, so only the digest
    // can tell the two files apart.
    changed[35000] ^= 0x40;
    folder.Write("changed.bin", changed);
    folder.Write("empty.bin", "");
    const std::string otherPublisher = MadeKey("ED25519", false);
    // Every failing row differs from the first, valid one in a single field, so a row that passes
    // by mistake points straight at the check that let it through.
    const struct {
        const char* what;
        std::string file, name;
        testservice::Bytes signature;
        std::string key;
        bool passes;
    } cases[] = {
        {"valid", "patch.bin", "patch.bin", good, publicKey, true},
        {"a flipped bit", "patch.bin", "patch.bin", flipped, publicKey, false},
        {"cut by a byte", "patch.bin", "patch.bin", cut, publicKey, false},
        {"a byte too long", "patch.bin", "patch.bin", longer, publicKey, false},
        {"no signature", "patch.bin", "patch.bin", {}, publicKey, false},
        {"a byte changed after signing", "changed.bin", "patch.bin", good, publicKey, false},
        {"an empty file", "empty.bin", "patch.bin", good, publicKey, false},
        {"another name", "patch.bin", "setup.bin", good, publicKey, false},
        {"the file missing", "missing.bin", "patch.bin", good, publicKey, false},
        {"another publisher's key", "patch.bin", "patch.bin", good, otherPublisher, false},
        {"the private half as the key", "patch.bin", "patch.bin", good, privateKey, false},
        {"no key", "patch.bin", "patch.bin", good, "", false},
        {"a key of another kind", "patch.bin", "patch.bin", good, MadeKey("EC", false, "P-256"), false},
        {"a cut key", "patch.bin", "patch.bin", good, publicKey.substr(0, publicKey.size() / 2), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(c.file, c.name, c.signature, c.key), c.passes) << c.what;
}

// Builds the signed message piece by piece, to hold the format that signer and verifier must
// share.
TEST_F(PatchSignature, TheSignedMessageIsTheFilesDigestThenTheName) {
    uint8_t digest[kPatchDigestBytes];
    ASSERT_TRUE(PatchFileDigest(folder / "patch.bin", digest));
    uint8_t expected[kPatchDigestBytes];
    unsigned int length = 0;
    // The expected digest comes straight from OpenSSL over the bytes in memory, independent of the
    // code that reads the file.
    EVP_Digest(patch.data(), patch.size(), expected, &length, EVP_sha256(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(digest, digest + kPatchDigestBytes),
              std::vector<uint8_t>(expected, expected + kPatchDigestBytes));
    const std::vector<uint8_t> message = PatchSignedMessage(digest, "p.exe");
    // The name follows the digest with no length or terminator: "p.exe" adds exactly 5 bytes.
    ASSERT_EQ(message.size(), kPatchDigestBytes + 5);
    EXPECT_EQ(std::string(message.begin() + kPatchDigestBytes, message.end()), "p.exe");
    // A digest alone, however right, is no signature.
    EXPECT_FALSE(VerifyPatchDigest(digest, "p.exe", digest, kPatchDigestBytes,
                                   reinterpret_cast<const uint8_t*>(publicKey.data()), publicKey.size()));
}

// An oversized file and an absent one both give an empty string, and an empty key is refused by
// the verifier, as the "no key" row above shows.
TEST_F(PatchSignature, KeyFilesAreReadWithinTheirLimit) {
    folder.Write("key.pub", publicKey);
    // One byte past the limit, the smallest size that must be refused.
    folder.Write("huge.pub", std::string(kMaxPatchKeyFile + 1, 'k'));
    EXPECT_EQ(ReadPatchKeyFile(folder / "key.pub"), publicKey);
    EXPECT_EQ(ReadPatchKeyFile(folder / "huge.pub"), "");
    EXPECT_EQ(ReadPatchKeyFile(folder / "missing.pub"), "");
}

} // namespace
} // namespace QenAPI::test
