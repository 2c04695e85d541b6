// The INI key "Paths" through ResourcePathList::Load, inside a small sandbox
// tree (files, a nested folder, a link loop, an archive) that is the game folder.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/resources/PathText.h"
#include "engine/resources/ResourcePathList.h"
#include "engine/resources/tests/ZipBuilder.h"
#include "fuzz/FuzzScratch.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

void Ignore(int) {}

// The INI is the user's own file and may name any folder; the harness keeps the
// walks inside the sandbox so that a run never indexes the machine.
bool StaysInSandbox(const std::string& value) {
    for (std::string entry : SplitPathList(value, SIZE_MAX)) {
        // The folder walk takes a last '#' or '*' as its recursion mark: "..#" is "..".
        if (!entry.empty() && (entry.back() == '#' || entry.back() == '*')) entry.pop_back();
        if (!plat::IsContainedPath(entry)) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    namespace fs = std::filesystem;
    const std::string root = FuzzScratchFolder();
    WriteFuzzFile("ammo.dat", "ammo", 4);
    fs::create_directories(root + "/data/Sub/deeper");
    WriteFuzzFile("data/Extra.DAT", "extra", 5);
    WriteFuzzFile("data/Sub/maps.dat", "maps", 4);
    WriteFuzzFile("data/Sub/deeper/ammo.dat", "deep ammo", 9);
    fs::create_directory_symlink("..", root + "/data/Sub/loop");
    const std::string zip = BuildZip({{"maps/Test.SCN", "scene"}, {"ammo.dat", "zipped ammo", true}}).bytes;
    WriteFuzzFile("pak.zip", zip.data(), zip.size());
    WriteFuzzFile("data/Sub/pak.res", zip.data(), zip.size());
    plat::SetGameFolder(root);
    SafeStrCopy(gEngineGlobals->appName, "FuzzApp", sizeof gEngineGlobals->appName);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string value(reinterpret_cast<const char*>(data), size);
    value = value.substr(0, value.find_first_of(std::string("\r\n\0", 3)));
    if (!StaysInSandbox(LowerCaseAscii(value))) return 0;
    const std::string ini = "[FuzzApp]\r\nPaths=" + value + "\r\n";
    WriteFuzzFile("fuzz.ini", ini.data(), ini.size());

    FileManagerList list;
    uint32_t checksum = 0;
    ResourcePathList::Load(list, "fuzz.ini", &Ignore, 3, &checksum, 0);
    for (const char* name : {"ammo.dat", "test.scn", "maps.dat", "extra.dat"}) {
        char path[64];
        list.Find(name, path, sizeof path);
        delete list.Open(name);
    }
    plat::headless::ClearMessageBoxes();
    return 0;
}
