#pragma once
// The loopback service's checked-in test keys, as our DLKey and as the
// service's own key pair (the independent side of the cross-tests).
#include <fstream>
#include <iterator>
#include <string>

#include "online/services/ByteString.h"
#include "online/services/DLKey.h"
#include "online/testservice/Crypto.h"

namespace QenAPI::testing {

inline ByteString KeyFile(const std::string& name) {
    std::ifstream in(std::string(VESK_TESTSERVICE_DATA) + "/" + name, std::ios::binary);
    return ByteString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline DLKey OurKey(const std::string& name, bool isPrivate) {
    const ByteString bytes = KeyFile(name + (isPrivate ? ".key" : ".pub"));
    return DLKey(bytes.data(), bytes.size(), isPrivate);
}

inline testservice::DLKeyPair ServiceKey(const std::string& name) {
    testservice::DLKeyPair pair;
    pair.ReadPrivate(KeyFile(name + ".key"));
    return pair;
}

} // namespace QenAPI::testing
