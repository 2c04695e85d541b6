#pragma once
// The publisher's side of a patch: the Ed25519 signature over the SHA-256 of
// the patch followed by the name it is saved under, as the game checks it.
#include <string>

#include "online/testservice/Bytes.h"

namespace testservice {

// The key pair's files in the service's data folder ("patchkey.pub" is the game's half).
inline constexpr const char kPatchKeyFile[] = "patchkey.key";

// The 64-byte signature with the PEM private key; empty when the key is unusable.
Bytes SignPatch(const std::string& privateKeyPem, const std::string& patch, const std::string& name);

} // namespace testservice
