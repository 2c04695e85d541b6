/*
 * Turns one INI value into a run of file managers: the text is lower-cased and split, and each
 * entry fills an archive or directory manager that then joins the list. The name set lives for one
 * load and goes through the managers in entry order, so that order decides who supplies a name.
 */
#include "engine/resources/ResourcePathList.h"

#include <memory>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/IniFilePath.h"
#include "engine/resources/GFileSystem.h"
#include "engine/resources/GZipArchive.h"
#include "engine/resources/NameSet.h"
#include "engine/resources/PathText.h"
#include "platform/ini.h"

int ResourcePathList::Load(FileManagerList& list, const char* iniFileName, PathProgressCallback progress, int reserved,
                           uint32_t* dataChecksum, int checksumAll) {
    // With reserved 2, slot 1 is set to null, so the managers added below start at slot 2.
    if (reserved > 0) list.SetAt(reserved - 1, nullptr);

    IniFilePath iniPath(iniFileName);
    auto value = std::make_unique<char[]>(kValueBufferSize);
    plat::GetPrivateProfileString(gEngineGlobals->appName, "Paths", "", value.get(), kValueBufferSize, iniPath.Path());
    // Lower-casing comes before the extension tests below, so "DATA.ZIP" is seen as an archive
    // too.
    const std::vector<std::string> entries = SplitPathList(LowerCaseAscii(value.get()), kMaxEntries);

    NameSet names;
    bool appended = false;
    const int count = static_cast<int>(entries.size());
    for (int i = 0; i < count; ++i) {
        // Reported before the entry is handled: three entries give 33, 66 and 100.
        if (progress) progress((i + 1) * 100 / count);
        const std::string& entry = entries[i];
        if (entry.find(".res") != std::string::npos || entry.find(".zip") != std::string::npos) {
            auto archive = std::make_unique<GZipArchive>();
            if (archive->Open(entry.c_str(), &names, dataChecksum, checksumAll)) {
                list.Add(archive.release());
                appended = true;
            } else if (GEngine* game = gEngineGlobals->game) {
                game->Print("%s: Cannot open resource file %s", iniFileName ? iniFileName : "", entry.c_str());
            }
        } else {
            auto directory = std::make_unique<GFileSystem>();
            directory->AddPaths(entry.c_str(), &names, dataChecksum, checksumAll);
            list.Add(directory.release());
            appended = true;
        }
    }
    return appended ? 1 : 0;
}
