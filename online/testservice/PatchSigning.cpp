/*
 * Builds the message from the patch's digest and name, then signs it with a key parsed from PEM
 * text. Each failure leads to an empty result, after the OpenSSL objects are released.
 */
#include "online/testservice/PatchSigning.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace testservice {

Bytes SignPatch(const std::string& privateKeyPem, const std::string& patch, const std::string& name) {
    // The digest fills these 32 bytes, and the name is appended behind them without a separator or
    // length.
    Bytes message(32);
    unsigned int digestLength = 0;
    if (EVP_Digest(patch.data(), patch.size(), message.data(), &digestLength, EVP_sha256(), nullptr) != 1) return {};
    message.insert(message.end(), name.begin(), name.end());
    BIO* bio = BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Bytes signature(64);
    size_t length = signature.size();
    // Ed25519 takes the whole message in one call and no separate digest, hence the null digest
    // type.
    const bool ok = key && ctx && EVP_PKEY_get_base_id(key) == EVP_PKEY_ED25519 &&
                    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestSign(ctx, signature.data(), &length, message.data(), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!ok) return {};
    signature.resize(length);
    return signature;
}

} // namespace testservice
