#pragma once
// Secrets kept on disk (the online password): authenticated encryption under a
// 32-byte key of the user, "secret.key" in $XDG_CONFIG_HOME/vesk (by default
// ~/.config/vesk). The key is made on first use, 0600 in a 0700 folder, and
// refused when group or others may use it, it is no plain file, or another
// user owns it. A protected value is marked text: a prefix, then base64 of
// nonce, ciphertext and tag; it opens only under the key that made it.
#include <string>
#include <string_view>

namespace plat {

// The folder of the key file; empty restores the default. Tests use their own.
void SetSecretKeyFolder(const std::string& nativePath);
std::string SecretKeyFolder();

// Whether the text carries the mark of a protected value.
bool IsProtectedSecret(std::string_view text);
// False, with nothing stored, when the key can neither be read nor made.
bool ProtectSecret(std::string_view secret, std::string& outMarked);
// False when the text is not marked, is damaged, or was made under another key.
bool UnprotectSecret(std::string_view marked, std::string& outSecret);

} // namespace plat
