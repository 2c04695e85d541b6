#include "online/testservice/Keys.h"

#include "online/testservice/TextFile.h"

namespace testservice {

namespace {

bool ReadKey(const std::string& folder, const std::string& name, DLKeyPair& key, std::string& error) {
    std::string text;
    const std::string path = folder + "/" + name + ".key";
    if (!ReadWholeFile(path, text)) return error = "cannot read " + path, false;
    if (!key.ReadPrivate(Bytes(text.begin(), text.end()))) return error = path + ": not a private key", false;
    return true;
}

} // namespace

bool KeySet::Load(const std::string& folder, const std::vector<std::string>& instances, std::string& error) {
    block.assign(2, DLKeyPair());
    if (!ReadKey(folder, "kver", verifier, error) || !ReadKey(folder, "kblock1", block[0], error) ||
        !ReadKey(folder, "kblock2", block[1], error) || !ReadKey(folder, "users", userDomain, error))
        return false;
    for (const auto& name : instances)
        if (!ReadKey(folder, name, servers[name], error)) return false;
    return true;
}

} // namespace testservice
