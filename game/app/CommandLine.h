#pragma once
// The command line's three readings: the entry's split and its window
// options, the constructor's pre-scan, and the initialisation's option loop.
// Words compare without regard to case; no option ever fails the start: a
// bad or missing argument only leaves a line in the log.
#include <cstdint>
#include <string>
#include <vector>

class GEngine;

// The entry copies at most this many bytes of the line before splitting it.
inline constexpr size_t kEntryLineLimit = 2048;

// Words separated by blanks, commas and tabs.
std::vector<std::string> SplitEntryWords(const char* commandLine);
// -window, -fullscreen and -screensize: the full-screen flag and windowSize.
void ApplyEntryWords(const std::vector<std::string>& words, int32_t& fullScreen);

// The leading decimal number of a word, as the C library reads one, held
// within 32 bits; 0 for none.
int32_t WordToInt(const char* word);

// What the constructor takes before the display exists: the renderer, the
// intro, the multitexture word, the console and the AI.
struct PreScanResult {
    int32_t consoleAllowed = 1;
    int32_t aiEnabled = 1;
};
void PreScanWords(char** words, int count, GEngine& engine, PreScanResult& out);

// Where the option loop sends its console lines and its log text.
class InitOptionSink {
public:
    virtual ~InitOptionSink() = default;
    virtual void RunConsoleLine(const char* line) = 0;
    virtual void Log(const char* text) = 0;
};

struct InitOptionResult {
    bool mapStarted = false;    // -map ran its console line
    bool noFirstScreen = false; // -host or -join
    std::string hostMap;        // -host's map name
    bool join = false;          // -join
    std::string joinPeer;       // -join's host address, when given
    bool screenSizeGiven = false;
    int32_t deathmatch = 0;
    int32_t paintball = 0;
    int32_t modemValue = 0;
    uint8_t handsUp = 0;
    bool seedGiven = false;
    int32_t seed = -1;
};

// The initialisation's pass over the words, in order; engine words are set
// on the engine, the rest reported in the result.
void RunInitOptions(char** words, int count, GEngine& engine, InitOptionSink& sink, InitOptionResult& out);
