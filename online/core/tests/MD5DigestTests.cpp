/*
 * Checks MD5Digest against fixed digests and against OpenSSL's EVP_Digest, feeding the same input
 * whole and in pieces. Ours and Reference both return lowercase hex through Hex, so results
 * compare as strings and a mismatch is readable. The splits matter because a digest must not
 * depend on how the input was divided between Update calls.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "online/core/MD5Digest.h"

namespace QenAPI {
namespace {

std::string Hex(const uint8_t digest[16]) {
    std::string hex;
    // Room for two hex digits and the terminating zero that snprintf writes.
    char two[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::string Ours(const std::string& input, size_t chunk) {
    MD5Digest md5;
    // Zero stands for one Update with the whole input; as a step in the loop below it would never
    // advance.
    if (chunk == 0) {
        md5.Update(input.data(), input.size());
    } else {
        // Empty input makes no Update call here, so Final alone has to give the empty digest.
        for (size_t at = 0; at < input.size(); at += chunk)
            md5.Update(input.data() + at, std::min(chunk, input.size() - at));
    }
    uint8_t digest[16];
    md5.Final(digest);
    return Hex(digest);
}

std::string Reference(const std::string& input) {
    uint8_t digest[16];
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_md5(), nullptr);
    return Hex(digest);
}

TEST(MD5Digest, GivesTheRfcTestSuiteDigestsWholeOrByteByByte) {
    struct Case {
        const char* input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Ours(c.input, 0), c.digest);
        EXPECT_EQ(Ours(c.input, 1), c.digest);
    }
}

TEST(MD5Digest, LengthsAroundTheBlockEdgesMatchAnIndependentImplementation) {
    // MD5 pads with one byte and an 8-byte length to a multiple of 64. 55 + 9 = 64 still fits one
    // block, while 56 needs a second; 119 and 120 repeat this one block later.
    for (size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        SCOPED_TRACE(length);
        std::string input;
        // The pattern repeats after 90 bytes, not 64, so neighbouring blocks differ and a swapped
        // or repeated block would change the digest.
        for (size_t i = 0; i < length; ++i)
            input += static_cast<char>('!' + (i * 7) % 90);
        const std::string expected = Reference(input);
        for (size_t chunk : {0u, 1u, 3u, 63u, 64u})
            EXPECT_EQ(Ours(input, chunk), expected) << "in pieces of " << chunk;
    }
}

TEST(MD5Digest, ResetStartsANewDigest) {
    MD5Digest md5;
    md5.Update("something else", 14);
    uint8_t digest[16];
    md5.Final(digest);
    // Final ends a digest; without Reset the next Update would not start from the initial state.
    md5.Reset();
    md5.Update("abc", 3);
    md5.Final(digest);
    EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
} // namespace QenAPI
