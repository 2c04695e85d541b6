/*
 * Decides by file name whether an indexed file's CRC-32 joins the data checksum.
 * CountsForDataChecksum picks out the names that need a ruling and passes them to GameFilter,
 * which asks the current game object.
 */
#include "engine/resources/DataChecksum.h"

#include <cstring>
#include <iterator>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"

namespace {

constexpr const char* kMediaExtensions[] = {".cmp", ".wav", ".bmp", ".gsm", ".wal", ".tga"};
constexpr const char* kCoreDataFiles[] = {
    "default_ammo.dat", "solidammo.dat",   "vsk_ammo.dat", "tac_ammo.dat",
    "lang.dat",         "missioninfo.dat", "os.dat",       "missionobjectives.dat"};

// Matches a text anywhere in the name, not just at its end, and is case-sensitive, which is why
// callers must pass lower-cased names.
bool ContainsAny(const char* name, const char* const* texts, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (std::strstr(name, texts[i])) return true;
    return false;
}

bool GameFilter(const char* name) {
    GEngine* game = gEngineGlobals->game;
    return game && game->IsChecksummedFile(name);
}

} // namespace

bool CountsForDataChecksum(const char* name, bool checksumAll, bool inDirectory) {
    if (!name) return false;
    if (checksumAll) return GameFilter(name);
    const bool filtered = ContainsAny(name, kMediaExtensions, std::size(kMediaExtensions)) ||
                          (inDirectory && std::strstr(name, ".wad")) ||
                          ContainsAny(name, kCoreDataFiles, std::size(kCoreDataFiles));
    return filtered ? GameFilter(name) : true;
}
