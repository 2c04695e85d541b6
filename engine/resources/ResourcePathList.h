#pragma once
// Builds the engine's file manager list from the INI key "Paths": a
// ';'-separated list of directories and archives, searched in that order.
#include <cstdint>

class FileManagerList;

// Told the percentage of path entries done.
using PathProgressCallback = void (*)(int percent);

class ResourcePathList {
public:
    // Entries of the key beyond this many are ignored.
    static constexpr int kMaxEntries = 1000;
    // The key's value is read into a buffer of this size.
    static constexpr uint32_t kValueBufferSize = 6000;

    // Reserves entries 0..reserved-1 (null, for the mods and missions), then
    // appends one manager per entry: an entry containing ".zip" or ".res" is an
    // archive (one that does not open is logged and left out), any other a
    // directory (appended even when invalid). One name set is shared, so the
    // first entry that has a name supplies it. Returns 1 when any manager was
    // appended, else 0.
    static int Load(FileManagerList& list, const char* iniFileName, PathProgressCallback progress, int reserved,
                    uint32_t* dataChecksum, int checksumAll);
};
