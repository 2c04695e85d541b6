/*
 * Hashes a patch file with OpenSSL, appends the name to the digest and checks an Ed25519 signature
 * over the result. VerifyPatchFile chains the steps, and a failure in one of them ends in false.
 * OpenSSL objects and files sit in unique_ptr holders, so the early returns release them.
 */
#include "online/services/PatchSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files.h"

namespace QenAPI {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct DigestFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};

constexpr size_t kReadBlock = 1u << 20;

} // namespace

bool PatchFileDigest(std::string_view path, uint8_t digest[kPatchDigestBytes]) {
    std::unique_ptr<std::FILE, FileCloser> file(plat::OpenFile(path, "rb"));
    std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
    if (!file || !ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return false;
    std::vector<uint8_t> block(kReadBlock);
    // A short read means end of file or an error, which ferror tells apart after the loop. A file
    // of exactly 1 MiB takes a second read of 0 bytes, which is not hashed.
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), file.get());
        if (n > 0 && EVP_DigestUpdate(ctx.get(), block.data(), n) != 1) return false;
        if (n < block.size()) break;
    }
    if (std::ferror(file.get())) return false;
    unsigned int length = 0;
    return EVP_DigestFinal_ex(ctx.get(), digest, &length) == 1 && length == kPatchDigestBytes;
}

// The digest has a fixed length, so no separator is needed to tell where the name starts: a
// 9-character name gives 41 bytes.
std::vector<uint8_t> PatchSignedMessage(const uint8_t digest[kPatchDigestBytes], std::string_view name) {
    std::vector<uint8_t> message(kPatchDigestBytes + name.size());
    std::memcpy(message.data(), digest, kPatchDigestBytes);
    if (!name.empty()) std::memcpy(message.data() + kPatchDigestBytes, name.data(), name.size());
    return message;
}

bool VerifyPatchDigest(const uint8_t digest[kPatchDigestBytes], std::string_view name, const uint8_t* signature,
                       size_t signatureLength, const uint8_t* keyPem, size_t keyLength) {
    // The upper bound on the key length also keeps the cast to int below from overflowing.
    if (!signature || signatureLength != kPatchSignatureBytes || !keyPem || keyLength == 0 ||
        keyLength > kMaxPatchKeyFile)
        return false;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(keyPem, static_cast<int>(keyLength)));
    if (!bio) return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // Only the publisher's kind of key: any other would let a weaker scheme stand in.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) return false;
    std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; OpenSSL then takes the message in
    // one call, not in pieces.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    const std::vector<uint8_t> message = PatchSignedMessage(digest, name);
    // The result can be 0 for a mismatch or negative for an error, so it is compared with 1 and
    // not used as a truth value.
    return EVP_DigestVerify(ctx.get(), signature, signatureLength, message.data(), message.size()) == 1;
}

// The path only locates the bytes; the name is what enters the signed message, so the same file
// under another name fails.
bool VerifyPatchFile(std::string_view path, std::string_view name, const uint8_t* signature, size_t signatureLength,
                     const uint8_t* keyPem, size_t keyLength) {
    uint8_t digest[kPatchDigestBytes];
    return PatchFileDigest(path, digest) &&
           VerifyPatchDigest(digest, name, signature, signatureLength, keyPem, keyLength);
}

std::string ReadPatchKeyFile(std::string_view path) {
    std::unique_ptr<std::FILE, FileCloser> file(plat::OpenFile(path, "rb"));
    if (!file) return {};
    // One byte of extra room reveals a file that is too long: 16384 bytes are accepted, a read of
    // 16385 is refused.
    std::string text(kMaxPatchKeyFile + 1, '\0');
    const size_t n = std::fread(text.data(), 1, text.size(), file.get());
    if (n == 0 || n > kMaxPatchKeyFile) return {};
    text.resize(n);
    return text;
}

} // namespace QenAPI
