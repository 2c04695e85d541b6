/*
 * Derives the final path, the part path and the shown name of a patch from one file name, and
 * picks the key file.
 */
#include "net/lobby/PatchDownload.h"

#include "engine/EngineGlobals.h"
#include "engine/IniFilePath.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace lobby {

namespace {

std::string GameFolderSlash() {
    std::string folder = plat::GameFolder();
    // An empty folder becomes "/", and one that already ends in a slash gets no second.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

std::string PatchFilePath(std::string_view name) {
    return GameFolderSlash() + kPatchFolder + "/" + std::string(name);
}

// Only a suffix is added, so the later rename stays within one folder.
std::string PatchPartPath(std::string_view name) {
    return PatchFilePath(name) + kPatchPartSuffix;
}

std::string PatchShownName(std::string_view name) {
    return std::string(kPatchFolder) + "/" + std::string(name);
}

std::string PatchKeyPath() {
    const IniFilePath ini("vesk.ini");
    char setting[260] = {};
    plat::GetPrivateProfileString(gEngineGlobals->appName, "PatchKey", "", setting, sizeof setting, ini.Path());
    if (setting[0]) return plat::ResolvePath(setting);
    return GameFolderSlash() + "data/" + kDefaultPatchKey;
}

} // namespace lobby
