#pragma once
// The service's users: name, user id, password (kept only as a salted digest)
// and one key pair each, in the domain of the service's user keys.
//
// The text file has one user a line, "name user-id password" or
// "name user-id sha256:SALT:DIGEST" (hex); '#' starts a comment line.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "online/testservice/Bytes.h"
#include "online/testservice/Crypto.h"

namespace testservice {

struct User {
    std::string name;
    uint32_t id = 0;
    Bytes salt;
    Bytes digest; // SHA-256 of salt then password
    DLKeyPair key;
};

class UserTable {
public:
    // The domain each user's key pair is made in; without one users have no keys.
    void SetKeyDomain(const DLKeyPair& domain) { domain_ = domain; }
    // Appends the file's users; false with the line number in `error` on a bad line.
    bool Load(const std::string& text, std::string& error);
    User& Add(const std::string& name, const std::string& password, uint32_t id);
    // Names compare without regard to case.
    User* Find(const std::string& name);
    User* FindById(uint32_t id);
    bool CheckPassword(const std::string& name, const std::string& password);
    void SetPassword(User& user, const std::string& password);
    // With open registration an unknown name becomes a user at its first login.
    void SetOpenRegistration(bool open) { open_ = open; }
    bool OpenRegistration() const { return open_; }
    // The user for a login: known with the right password, or new when registration is open.
    User* Login(const std::string& name, const std::string& password);
    size_t Count() const { return users_.size(); }
    // Every user's name, in lower case.
    std::vector<std::string> Names() const;

private:
    std::map<std::string, User> users_; // by lower-case name
    DLKeyPair domain_;
    bool open_ = false;
    uint32_t nextId_ = 1000;
};

Bytes PasswordDigest(const Bytes& salt, const std::string& password);

} // namespace testservice
