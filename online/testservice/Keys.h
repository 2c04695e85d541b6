#pragma once
// The service's key material as tools/qenkeys writes it into a folder: the
// verifier pair, the keys of the public-key block, one key per server instance
// and the domain the users' keys are made in, one pair per user ("user-NAME")
// and the public-key block signed with the verifier key. Each NAME.key is a
// private SEQUENCE.
#include <map>
#include <string>
#include <vector>

#include "online/testservice/Crypto.h"

namespace testservice {

inline constexpr const char kKeyBlockFile[] = "kblock.blob";
// The block's expiry: the latest time a signed 32-bit comparison still takes as later.
inline constexpr uint32_t kKeyBlockExpires = 0x7FFFFFFF;

// The public-key block of the keys' public halves, signed with the verifier; empty when it cannot sign.
Bytes MakeKeyBlock(const std::vector<DLKeyPair>& keys, const DLKeyPair& verifier, uint16_t blockId = 1);

struct KeySet {
    DLKeyPair verifier;                       // "kver.key"
    std::vector<DLKeyPair> block;             // "kblock1.key", "kblock2.key"
    std::map<std::string, DLKeyPair> servers; // "<instance>.key" for the instances named
    DLKeyPair userDomain;                     // "users.key"
    std::map<std::string, DLKeyPair> users;   // "user-<name>.key" by lower-case user name
    Bytes keyBlock;                           // "kblock.blob", as sent
    uint16_t keyBlockId = 0;

    // False, with the file named in `error`, when a key is missing or does not
    // read. A missing key block is made from the block keys; one that does not
    // read is an error.
    bool Load(const std::string& folder, const std::vector<std::string>& instances, std::string& error);
    // The pairs of the users named that have one in the folder; the others get theirs from the user domain.
    void LoadUserKeys(const std::string& folder, const std::vector<std::string>& names);
};

} // namespace testservice
