#pragma once
// A game object whose data-file filter is the game's own rule: a ".dat" file
// (the text after the first '.') that is none of the core data files. It keeps
// what is printed to it; every other slot does nothing.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineUtils.h"
#include "engine/NullGame.h"

class ChecksumGame : public NullGame {
public:
    bool IsChecksummedFile(const char* fileName) override {
        static const char* const kCoreFiles[] = {
            "m3nu.dat",      "strings.dat",  "menustrings.dat", "dialog.dat",      "customchat.dat",
            "mpofc.dat",     "sounds.dat",   "sprites.dat",     "credits.dat",     "default_ammo.dat",
            "solidammo.dat", "vsk_ammo.dat", "maps.dat",        "objectives.dat",  "officers.dat",
            "tac_ammo.dat",  "lang.dat",     "os.dat",          "missioninfo.dat", "missionobjectives.dat"};
        const char* dot = std::strchr(fileName, '.');
        if (!dot || !StrEqualNoCase(dot + 1, "dat")) return false;
        for (const char* core : kCoreFiles)
            if (std::strstr(fileName, core)) return false;
        return true;
    }
    void Print(const char* format, ...) override {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        printed.emplace_back(text);
    }

    std::vector<std::string> printed;
};
