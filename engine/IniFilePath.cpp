#include "engine/IniFilePath.h"

#include <cstring>
#include <string>

#include "engine/EngineUtils.h"
#include "platform/files.h"

namespace {

// The program's path with "ini" after the last dot of its file name; a file
// name without a dot gets ".ini" appended.
std::string ProgramIniPath() {
    std::string path = plat::GetModuleFileName();
    size_t nameStart = path.find_last_of("\\/");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return path + ".ini";
    return path.substr(0, dot + 1) + "ini";
}

} // namespace

IniFilePath::IniFilePath(const char* name) {
    std::string path;
    if (!name) {
        path = ProgramIniPath();
    } else if (std::strpbrk(name, "\\/:")) {
        path = name;
    } else {
        path = plat::GetCurrentDirectory();
        if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '/';
        path += name;
    }
    SafeStrCopy(path_, path.c_str(), sizeof path_);
}
