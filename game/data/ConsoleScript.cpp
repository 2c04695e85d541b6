// Running .con scripts: a file in the game folder first, else one that the
// engine's file managers (resource folders and archives) supply.
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/DataLine.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "game/data/ConsoleInterpreter.h"
#include "platform/files.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// The next line of at most size - 1 characters into buffer; CR, LF and CR LF
// each end a line, and a longer line comes back in pieces. False at the end of
// the file (with nothing read) or on a read error.
bool ReadScriptLine(FILE* file, char* buffer, size_t size) {
    size_t length = 0;
    bool any = false;
    while (length + 1 < size) {
        const int c = std::getc(file);
        if (c == EOF) break;
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            const int after = std::getc(file);
            if (after != '\n' && after != EOF) std::ungetc(after, file);
            break;
        }
        buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    if (std::ferror(file)) return false;
    return any;
}

} // namespace

int32_t ConsoleInterpreter::RunConsoleScript(const char* fileName) {
    if (!fileName || !*fileName) {
        Print("Useage: runconscript <filename>");
        return 1;
    }
    if (!plat::IsContainedPath(fileName)) {
        Print("Invalid path %s", fileName);
        return 1;
    }
    if (scriptDepth_ >= kMaxScriptNesting) {
        Print("Error: scripts nest at most %d deep; %s is not run.", kMaxScriptNesting, fileName);
        return 1;
    }
    // The caller's text may change while the script runs.
    const std::string name = fileName;
    scriptDepth_++;
    struct Leave {
        int32_t& depth;
        ~Leave() { --depth; }
    } leave{scriptDepth_};

    if (!RunScriptFile(name) && !RunScriptResource(name)) Print("%s - file not found.", name.c_str());
    return 1;
}

bool ConsoleInterpreter::RunScriptFile(const std::string& name) {
    if (!plat::FileExists(name)) return false;
    FileHandle file(plat::OpenFile(name, "rb"));
    if (!file) return false;
    Print("running script %s.", name.c_str());
    char line[kMaxLineLength + 1];
    while (ReadScriptLine(file.get(), line, sizeof line))
        RunScriptLine(line);
    return true;
}

bool ConsoleInterpreter::RunScriptResource(const std::string& name) {
    FileManagerList* files = gEngineGlobals->fileManager;
    if (!files) return false;
    std::unique_ptr<GMemStream> stream(files->Open(name.c_str()));
    if (!stream) return false;
    char line[kMaxArgumentLength + 1];
    while (ReadDataLine(*stream, line, sizeof line, nullptr))
        RunScriptLine(line);
    return true;
}

void ConsoleInterpreter::RunScriptLine(char* line) {
    while (*line == ' ')
        ++line;
    if (*line == '#') return;
    line[std::strcspn(line, "\r\n")] = '\0';
    ExecuteCommand(line);
}
