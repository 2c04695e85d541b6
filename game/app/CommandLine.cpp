/*
 * Reads the command line in three passes that take different options from the same words. The
 * entry pass sets the window mode and size, the pre-scan sets globals and engine fields, and the
 * last pass runs console lines through the sink, sets switches and fills the result. The order
 * counts, because the last pass tests the renderer choice made by the pre-scan. Words an earlier
 * pass took are recognised again in the last one, so that they are not logged as invalid.
 */
#include "game/app/CommandLine.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/app/AppSwitches.h"
#include "game/data/ChatOwner.h"

namespace {

constexpr int32_t kMinWidth = 320, kMinHeight = 240;

bool Is(const char* word, const char* option) {
    // A null word matches nothing, so array entries can be passed unchecked.
    return word && strcasecmp(word, option) == 0;
}

bool IsSeparator(char c) {
    return c == ' ' || c == ',' || c == '\t';
}

} // namespace

// Skips leading white space, takes one optional sign and stops at the first character that is no
// digit: "640x480" gives 640, "abc" and "--5" give 0.
int32_t WordToInt(const char* word) {
    if (!word) return 0;
    const char* p = word;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX) value = int64_t{INT32_MAX} + 1; // held, so a long word cannot overflow
    }
    // The held value is 2147483648: left positive it is cut to INT32_MAX below, negated it is
    // exactly INT32_MIN.
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::vector<std::string> SplitEntryWords(const char* commandLine) {
    std::vector<std::string> words;
    if (!commandLine) return words;
    // The search for the NUL stops at the limit, and whatever lies beyond it is dropped, even in
    // the middle of a word.
    const size_t length = strnlen(commandLine, kEntryLineLimit);
    std::string word;
    // Runs one step past the last character so that the final word is pushed without a separator
    // behind it.
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || IsSeparator(commandLine[i])) {
            // Neighbouring separators would make empty words; "-a, -b" gives just two.
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += commandLine[i];
        }
    }
    return words;
}

void ApplyEntryWords(const std::vector<std::string>& words, int32_t& fullScreen) {
    // Later words win, so "-window -fullscreen" leaves the flag at 1.
    for (size_t i = 0; i < words.size(); ++i) {
        const char* word = words[i].c_str();
        if (Is(word, "-window")) {
            fullScreen = 0;
        } else if (Is(word, "-fullscreen")) {
            fullScreen = 1;
        } else if (Is(word, "-screensize")) {
            // A missing word counts as 0; after a width of 0 the height is not read.
            int32_t width = i + 1 < words.size() ? WordToInt(words[++i].c_str()) : 0;
            // "-screensize 640 480" consumes both numbers. "-screensize 0 480" consumes only the
            // 0, and 480 is then tested as an option and passed over.
            int32_t height = width != 0 && i + 1 < words.size() ? WordToInt(words[++i].c_str()) : 0;
            // Both sides must reach their minimum, or windowSize keeps what it had.
            if (width >= kMinWidth && height >= kMinHeight) windowSize = {width, height};
        }
    }
}

void PreScanWords(char** words, int count, GEngine& engine, PreScanResult& out) {
    for (int i = 0; i < count; ++i) {
        const char* word = words[i];
        if (Is(word, "-secondary")) {
            rendererChoice = 1;
        } else if (Is(word, "-software")) {
            rendererChoice = 3;
        } else if (Is(word, "-primary")) {
            rendererChoice = 2;
        } else if (Is(word, "-nomultitex")) {
            engine.multitextureAllowed = 0;
        } else if (Is(word, "-nointro") || Is(word, "-map")) {
            // Starting straight into a map skips the intro too; the map itself is started later by
            // RunInitOptions.
            playIntro = 0;
        } else if (Is(word, "-console")) {
            out.consoleAllowed = 1;
        } else if (Is(word, "-noai")) {
            out.aiEnabled = 0;
        }
    }
}

namespace {

// Options that take one word: what runs with it, or null when the word is only consumed.
struct NamedArgumentOption {
    const char* option;
    const char* consoleFormat; // one %s, or null
    const char* usage;
};
// Rows with a null format only take their argument off the line, so that it is not logged as an
// invalid parameter.
constexpr NamedArgumentOption kNamedArgumentOptions[] = {
    {"-script", "run %s", "Usage: -script <script name>"},   {"-ptfile", "ptfile %s", "Usage: -ptfile <file name>"},
    {"-primarygun", nullptr, "Usage: -primarygun <name>"},   {"-skinname", nullptr, "Usage: -skinname <name>"},
    {"-officername", nullptr, "Usage: -officername <name>"}, {"-camoname", nullptr, "Usage: -camoname <name>"},
};

// Words taken by the entry or the constructor, silent here.
constexpr const char* kEarlierOptions[] = {"-window",   "-fullscreen", "-secondary", "-primary",
                                           "-software", "-nomultitex", "-nointro"};

// The format must contain %s, or the replace would throw. Plain replacement, unlike printf, keeps
// a percent sign in the argument as it was typed.
void RunFormatted(InitOptionSink& sink, const char* format, const char* argument) {
    std::string line = format;
    line.replace(line.find("%s"), 2, argument);
    sink.RunConsoleLine(line.c_str());
}

} // namespace

void RunInitOptions(char** words, int count, GEngine& engine, InitOptionSink& sink, InitOptionResult& out) {
    // Looks ahead without consuming; a branch that uses the word advances i itself.
    auto next = [&](int i) -> const char* { return i + 1 < count ? words[i + 1] : nullptr; };
    for (int i = 0; i < count; ++i) {
        const char* word = words[i];
        if (!word) continue;
        bool handled = true;
        if (Is(word, "-map")) {
            if (const char* name = next(i)) {
                ++i;
                RunFormatted(sink, "start single %s", name);
                out.mapStarted = true;
            } else {
                sink.Log("Usage: -map <map name>");
            }
        } else if (Is(word, "-host")) {
            if (next(i)) {
                ++i;
                out.noFirstScreen = true;
                out.hostMap = words[i];
                out.join = false;
            } else {
                sink.Log("Usage: -host <map name>");
            }
        } else if (Is(word, "-join")) {
            out.noFirstScreen = true;
            out.join = true;
            // Clearing the map lets a -join after a -host win; the -host branch resets join for
            // the opposite order.
            out.hostMap.clear();
            out.joinPeer.clear();
            // The host's address may follow, as a word that is no option.
            if (const char* peer = next(i); peer && peer[0] != '-') {
                ++i;
                out.joinPeer = peer;
            }
        } else if (Is(word, "-screensize")) {
            bool valid = false;
            // ApplyEntryWords has already applied the size, so this only checks the numbers and
            // steps over them. With fewer than two words left nothing is consumed.
            if (i + 2 < count) {
                valid = WordToInt(words[i + 1]) > 0 && WordToInt(words[i + 2]) > 0;
                i += 2;
            }
            if (valid)
                out.screenSizeGiven = true;
            else
                sink.Log("Error: invalid size specified for -screensize");
        } else if (Is(word, "-blmaps")) {
            playIntro = 0;
            buildLightmapsPending = 1;
        } else if (Is(word, "-lowrestex")) {
            engine.lowResTextures = 1;
            sink.Log("Forcing low res textures");
        } else if (Is(word, "-hirestex")) {
            engine.lowResTextures = 0;
            sink.Log("Forcing high res textures");
        } else if (Is(word, "-lineskip")) {
            // 3 is what -software sets in the pre-scan; with another choice the word is accepted
            // without effect.
            if (rendererChoice == 3) {
                gEngineGlobals->lineSkip = 1;
                sink.Log("Setting SW line skip mode");
            }
        } else if (Is(word, "-nomirrors")) {
            engine.mirrorsOn = 0;
            sink.Log("Disabling mirrors");
        } else if (Is(word, "-monolmaps")) {
            engine.monoLightmaps = 1;
            sink.Log("Force mono lightmaps");
        } else if (Is(word, "-deathmatch")) {
            out.deathmatch = 1;
        } else if (Is(word, "-paintball")) {
            out.paintball = 1;
        } else if (Is(word, "-modem")) {
            // 100 stands when no number follows. "-modem 56" gives 56, while a next word that
            // starts with a minus is left to be read as an option.
            out.modemValue = 100;
            if (const char* value = next(i); value && value[0] != '-') {
                ++i;
                out.modemValue = WordToInt(value);
            }
        } else if (Is(word, "-seed")) {
            // Unlike -modem, this takes the next word whatever it starts with, so "-seed -5" gives
            // -5.
            if (const char* value = next(i)) {
                ++i;
                out.seedGiven = true;
                out.seed = WordToInt(value);
            } else {
                sink.Log("Usage: -seed <#>");
            }
        } else if (Is(word, "-verifyanims")) {
        } else if (Is(word, "-qenunreliable")) {
            qenUnreliable = 1;
        } else if (Is(word, "-udpreliable")) {
            udpReliable = 1;
        } else if (Is(word, "-nop2p")) {
            noPeerToPeer = 1;
        } else if (Is(word, "-editprompts")) {
            editPrompts = 1;
        } else if (Is(word, "-nosysmsg")) {
            SetChatSystemMessages(false);
        } else if (Is(word, "-handsup")) {
            out.handsUp = 1;
        } else {
            handled = false;
        }
        if (handled) continue;

        const NamedArgumentOption* named = nullptr;
        for (const NamedArgumentOption& option : kNamedArgumentOptions)
            if (Is(word, option.option)) named = &option;
        if (named) {
            if (const char* argument = next(i)) {
                ++i;
                if (named->consoleFormat) RunFormatted(sink, named->consoleFormat, argument);
            } else {
                sink.Log(named->usage);
            }
            continue;
        }
        bool earlier = false;
        for (const char* option : kEarlierOptions)
            earlier = earlier || Is(word, option);
        if (earlier) continue;
        char line[600];
        // Cutting the word to 500 characters keeps the whole message within the 600 bytes.
        std::snprintf(line, sizeof line, "Invalid command line parameter '%.500s'", word);
        sink.Log(line);
    }
}
