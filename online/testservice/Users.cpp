/*
 * Keeps the users in a map by lower-case name and checks passwords against salted SHA-256 digests.
 * Load takes either a ready digest or a plain password, which it passes to Add to be salted and
 * hashed. Login builds on Find and CheckPassword, and falls to Add only for an unknown name under
 * open registration. The key domain has to be set before users are added, or they get no key pair.
 */
#include "online/testservice/Users.h"

#include "online/testservice/TextFile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace testservice {

namespace {

// Takes two digits a byte in either case, so "0f" gives 15. An odd length or a bad digit fails,
// and `out` may then hold the bytes before it.
bool FromHex(const std::string& hex, Bytes& out) {
    if (hex.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

} // namespace

Bytes PasswordDigest(const Bytes& salt, const std::string& password) {
    Bytes in = salt;
    in.insert(in.end(), password.begin(), password.end());
    Bytes out(32);
    unsigned int n = 0;
    if (EVP_Digest(in.data(), in.size(), out.data(), &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    // The scratch buffer holds the password in the clear, so it is wiped before its memory is
    // released.
    OPENSSL_cleanse(in.data(), in.size());
    return out;
}

bool UserTable::Load(const std::string& text, std::string& error) {
    return ForEachLine(text, [&](int number, const std::string& line) {
        std::istringstream words(line);
        std::string name, id, secret, extra;
        words >> name;
        char* end = nullptr;
        const unsigned long value = (words >> id) ? std::strtoul(id.c_str(), &end, 10) : 0;
        // `end` stays null when the id word is missing, and `*end` catches trailing characters as
        // in "12x". A fourth word is refused too.
        if (!(words >> secret) || !end || *end || value == 0 || value > 0xFFFFFFFFul || (words >> extra)) {
            error = "users line " + std::to_string(number) + ": expected name, user id and password";
            return false;
        }
        if (secret.rfind("sha256:", 0) == 0) {
            const size_t colon = secret.find(':', 7);
            User user;
            if (colon == std::string::npos || !FromHex(secret.substr(7, colon - 7), user.salt) ||
                !FromHex(secret.substr(colon + 1), user.digest) || user.digest.size() != 32) {
                error = "users line " + std::to_string(number) + ": bad password digest";
                return false;
            }
            user.name = name;
            user.id = static_cast<uint32_t>(value);
            if (domain_.HasPublic()) user.key = domain_.NewKeyInDomain();
            // A later line with the same name, in whatever case, replaces the earlier user.
            users_[LowerAscii(name)] = std::move(user);
        } else {
            Add(name, secret, static_cast<uint32_t>(value));
        }
        // A user with id 1001 moves the next free id to 1002; ids below 1000 leave it at 1000.
        nextId_ = std::max(nextId_, static_cast<uint32_t>(value) + 1);
        return true;
    });
}

User& UserTable::Add(const std::string& name, const std::string& password, uint32_t id) {
    User user;
    user.name = name;
    user.id = id;
    user.salt = RandomBytes(16);
    user.digest = PasswordDigest(user.salt, password);
    if (domain_.HasPublic()) user.key = domain_.NewKeyInDomain();
    nextId_ = std::max(nextId_, id + 1);
    // The reference stays valid while other users are added, since std::map does not move its
    // elements.
    return users_[LowerAscii(name)] = std::move(user);
}

std::vector<std::string> UserTable::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, user] : users_)
        names.push_back(name);
    return names;
}

User* UserTable::Find(const std::string& name) {
    auto it = users_.find(LowerAscii(name));
    return it == users_.end() ? nullptr : &it->second;
}

User* UserTable::FindById(uint32_t id) {
    // The map is ordered by name, so an id takes a scan; if two users share one, the first by name
    // is returned.
    for (auto& [name, user] : users_)
        if (user.id == id) return &user;
    return nullptr;
}

void UserTable::SetPassword(User& user, const std::string& password) {
    user.salt = RandomBytes(16);
    user.digest = PasswordDigest(user.salt, password);
}

bool UserTable::CheckPassword(const std::string& name, const std::string& password) {
    User* user = Find(name);
    if (!user) return false;
    const Bytes d = PasswordDigest(user->salt, password);
    // Both digests are 32 bytes: Load refuses other sizes. The comparison takes the same time
    // wherever they differ.
    return CRYPTO_memcmp(d.data(), user->digest.data(), d.size()) == 0;
}

User* UserTable::Login(const std::string& name, const std::string& password) {
    // A known name with a wrong password ends here and never reaches registration.
    if (User* user = Find(name)) return CheckPassword(name, password) ? user : nullptr;
    if (!open_ || name.empty()) return nullptr;
    return &Add(name, password, nextId_);
}

} // namespace testservice
