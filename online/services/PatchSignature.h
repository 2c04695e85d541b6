#pragma once
// The publisher's signature on a downloaded patch: Ed25519 over the SHA-256
// of the whole file followed by the name the file is saved under, checked
// with a PEM public key. A file is accepted only by a valid signature; no
// digest alone ever passes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QenAPI {

inline constexpr size_t kPatchDigestBytes = 32;
inline constexpr size_t kPatchSignatureBytes = 64;
// A ".sig" answer longer than this is refused before it is read.
inline constexpr size_t kMaxPatchSignatureFile = 4096;
// Key files are small; a longer one is not a key.
inline constexpr size_t kMaxPatchKeyFile = 16384;

// The SHA-256 of the file's bytes; false when it cannot be read.
bool PatchFileDigest(std::string_view path, uint8_t digest[kPatchDigestBytes]);
// What is signed: the digest, then the name's bytes (no NUL).
std::vector<uint8_t> PatchSignedMessage(const uint8_t digest[kPatchDigestBytes], std::string_view name);

// The signature over the digest and name under the PEM public key; false for
// a key that is not an Ed25519 public key, or a signature that does not match.
bool VerifyPatchDigest(const uint8_t digest[kPatchDigestBytes], std::string_view name, const uint8_t* signature,
                       size_t signatureLength, const uint8_t* keyPem, size_t keyLength);
// The same over the whole file at the path.
bool VerifyPatchFile(std::string_view path, std::string_view name, const uint8_t* signature, size_t signatureLength,
                     const uint8_t* keyPem, size_t keyLength);
// The key file's bytes, or empty when it is missing, unreadable or too long.
std::string ReadPatchKeyFile(std::string_view path);

} // namespace QenAPI
