#pragma once
// The service's key material as tools/qenkeys writes it into a folder: the
// verifier pair, the keys of the public-key block, one key per server instance
// and the domain the users' keys are made in. Each NAME.key is a private SEQUENCE.
#include <map>
#include <string>
#include <vector>

#include "online/testservice/Crypto.h"

namespace testservice {

struct KeySet {
    DLKeyPair verifier;                       // "kver.key"
    std::vector<DLKeyPair> block;             // "kblock1.key", "kblock2.key"
    std::map<std::string, DLKeyPair> servers; // "<instance>.key" for the instances named
    DLKeyPair userDomain;                     // "users.key"

    // False, with the file named in `error`, when a key is missing or does not read.
    bool Load(const std::string& folder, const std::vector<std::string>& instances, std::string& error);
};

} // namespace testservice
