/*
 * Reads the service's private keys from a folder and supplies the signed block of public keys,
 * from its file or freshly made. Load fills the fixed keys and the block; LoadUserKeys adds the
 * user pairs and may find none.
 */
#include "online/testservice/Keys.h"

#include "online/testservice/Blobs.h"
#include "online/testservice/TextFile.h"

#include <ctime>

namespace testservice {

namespace {

// The comma expressions set the error text and then return false.
bool ReadKey(const std::string& folder, const std::string& name, DLKeyPair& key, std::string& error) {
    std::string text;
    const std::string path = folder + "/" + name + ".key";
    if (!ReadWholeFile(path, text)) return error = "cannot read " + path, false;
    if (!key.ReadPrivate(Bytes(text.begin(), text.end()))) return error = path + ": not a private key", false;
    return true;
}

} // namespace

Bytes MakeKeyBlock(const std::vector<DLKeyPair>& keys, const DLKeyPair& verifier, uint16_t blockId) {
    PubKeyBlock block;
    block.header.family = 1;
    block.header.issued = static_cast<uint32_t>(std::time(nullptr));
    block.header.expires = kKeyBlockExpires;
    block.blockId = blockId;
    for (const DLKeyPair& key : keys)
        block.publicKeys.push_back(key.PublicDer());
    return SignBlob(PackKeyBlock(block), verifier);
}

// A user whose file is missing or unreadable is passed over without an error, and no entry is
// made.
void KeySet::LoadUserKeys(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        DLKeyPair key;
        std::string unused;
        if (ReadKey(folder, "user-" + LowerAscii(name), key, unused)) users[LowerAscii(name)] = key;
    }
}

// Stops at the first key that fails; the keys read before it stay set.
bool KeySet::Load(const std::string& folder, const std::vector<std::string>& instances, std::string& error) {
    block.assign(2, DLKeyPair());
    if (!ReadKey(folder, "kver", verifier, error) || !ReadKey(folder, "kblock1", block[0], error) ||
        !ReadKey(folder, "kblock2", block[1], error) || !ReadKey(folder, "users", userDomain, error))
        return false;
    for (const auto& name : instances)
        if (!ReadKey(folder, name, servers[name], error)) return false;
    std::string text;
    const std::string path = folder + "/" + kKeyBlockFile;
    // The verifier and both block keys must be loaded by now, since a missing file means signing a
    // new block with them.
    keyBlock = ReadWholeFile(path, text) ? Bytes(text.begin(), text.end()) : MakeKeyBlock(block, verifier);
    PubKeyBlock parsed;
    size_t signedLength = 0;
    // A new block is parsed as well, so an empty result of a failed signing ends here. The id
    // comes from the block itself, because a file may hold another one than the default 1.
    if (!ReadKeyBlock(keyBlock, parsed, signedLength)) return error = path + ": not a signed key block", false;
    keyBlockId = parsed.blockId;
    return true;
}

} // namespace testservice
