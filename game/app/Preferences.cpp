#include "game/app/Preferences.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/CpuSpeed.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/SortedIndex.h"
#include "engine/display/DisplayMode.h"
#include "game/app/CustomChatFile.h"
#include "game/app/GameButtonTable.h"
#include "game/data/StringLookup.h"
#include "platform/files.h"
#include "platform/secret.h"

namespace {

constexpr size_t kLineLimit = 299;
constexpr float kLeastSensitivity = 0.0005f;
constexpr float kMostSensitivity = 0.01001f;

// atoi's reading (blanks, sign, digits), saturated to 32 bits instead of overflowing.
int32_t ToInt(const char* text) {
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// One line of at most kLineLimit characters; the rest of a longer line is the next line.
// CR, LF and CR LF all end a line.
bool ReadLine(FILE* file, std::string& line) {
    line.clear();
    int c = 0;
    while (line.size() < kLineLimit) {
        c = std::getc(file);
        if (c == EOF) return !line.empty();
        if (c == '\n') return true;
        if (c == '\r') {
            const int next = std::getc(file);
            if (next != '\n' && next != EOF) std::ungetc(next, file);
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    return true;
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The four 32-bit words of an adapter identifier, little-endian in its 16 bytes.
void PutWords(uint8_t* bytes, const uint32_t words[4]) {
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
}

uint32_t WordAt(const uint8_t* bytes, int w) {
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b)
        v = (v << 8) | bytes[w * 4 + b];
    return v;
}

GEngine* Engine() {
    return gEngineGlobals->game;
}

void AppendF(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& out, const char* format, ...) {
    char buffer[400];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0) out.append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// A text value on one line of the file: a line end inside it would make a second line.
std::string OneLine(const Str& text) {
    std::string value = text.Text();
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return value;
}

PreferencesHost gNoHost;

} // namespace

int32_t PreferencesHost::MeasureCpuMhz() {
    return static_cast<int32_t>(MeasureCpuSpeed() * 1048576 / 1000000);
}

Preferences::Preferences() {
    officerProfiles.SetOwnsElements(true);
}

Preferences::~Preferences() {
    delete[] customChat;
}

PreferencesHost& Preferences::Host() const {
    return host ? *host : gNoHost;
}

int Preferences::Load(const char* name, bool adapterOnly) {
    fileName.Assign(name);
    if (!adapterOnly) ResetKeyBindings();
    File file(name ? plat::OpenFile(name, "rb") : nullptr);
    GEngine* engine = Engine();
    if (!file) {
        // No file yet: the adapter is still the one the engine chose, so that the first save
        // stores that choice and not the software rasteriser of an unknown adapter.
        if (!adapterOnly && engine && engine->rendererKind != 0) adapter = engine->rendererKind;
        return 0;
    }
    bool sawDetail = false;
    std::string line;
    while (ReadLine(file.get(), line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        size_t start = equals + 1;
        while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start])))
            ++start;
        const std::string value = line.substr(start);
        if (adapterOnly)
            ReadAdapterLine(key.c_str(), value.c_str());
        else
            ReadFullLine(key.c_str(), value.c_str(), sawDetail);
    }
    file.reset();
    if (!adapterOnly && engine && engine->rendererKind != 0) adapter = engine->rendererKind;
    StepResolution(+1);
    StepResolution(-1);
    if (adapterOnly) return 1;
    if (!sawDetail) {
        const int32_t mhz = Host().MeasureCpuMhz();
        detail = mhz < 266 ? 0 : mhz < 333 ? 1 : 2;
    }
    Apply();
    LoadOfficerProfiles();
    LoadCustomChat("CustomChat.dat");
    return 1;
}

void Preferences::ReadAdapterLine(const char* key, const char* value) {
    GEngine* engine = Engine();
    if (CompareNoCase(key, "adapter") == 0) {
        adapter = CompareNoCase(value, "primary") == 0 ? 2 : CompareNoCase(value, "secondary") == 0 ? 1 : 3;
    } else if (CompareNoCase(key, "display_mode") == 0) {
        int width = 0, height = 0, kind = 0, threeD = 0;
        if (std::sscanf(value, "%d %d %d %d", &width, &height, &kind, &threeD) != 4 || !engine) return;
        // A mode no display has, or one the list holds already, would only grow the list.
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
        for (int32_t i = 0; i < engine->displayModes.Count(); ++i) {
            const auto* mode = static_cast<const DisplayMode*>(engine->displayModes.At(i));
            if (mode && mode->width == static_cast<uint32_t>(width) && mode->height == static_cast<uint32_t>(height) &&
                mode->kind == static_cast<uint32_t>(kind) && mode->threeD == (threeD == 1 ? 1u : 0u))
                return;
        }
        engine->AddDisplayMode(width, height, kind, threeD == 1 ? 1 : 0);
    } else if (CompareNoCase(key, "primary_guid") == 0 || CompareNoCase(key, "secondary_guid") == 0) {
        uint32_t words[4] = {};
        if (std::sscanf(value, "%x %x %x %x", &words[0], &words[1], &words[2], &words[3]) != 4 || !engine) return;
        PutWords(CompareNoCase(key, "primary_guid") == 0 ? engine->primaryAdapterId : engine->secondaryAdapterId,
                 words);
    }
}

void Preferences::ReadFullLine(const char* key, const char* value, bool& sawDetail) {
    struct Clamped {
        const char* key;
        int32_t Preferences::*field;
        int32_t low, high;
    };
    static const Clamped kClamped[] = {
        {"sound", &Preferences::soundVolume, 0, 100},
        {"music", &Preferences::musicVolume, 0, 100},
        {"dialog", &Preferences::dialogVolume, 0, 100},
        {"brightness", &Preferences::brightness, 0, 100},
        {"detail", &Preferences::detail, 0, 3},
        {"difficulty", &Preferences::difficulty, 0, 3},
        {"AIOfficerTime", &Preferences::aiOfficerTime, 1, 20},
        {"AISuspectTime", &Preferences::aiSuspectTime, 1, 20},
        {"DisplayDialog", &Preferences::displayDialog, 0, 1},
    };
    static const std::pair<const char*, int32_t Preferences::*> kFlags[] = {
        {"blood", &Preferences::blood},
        {"lightmaps", &Preferences::lightmaps},
        {"shootgoodguys", &Preferences::shootGoodGuys},
        {"invertmouse", &Preferences::invertMouse},
    };
    static const std::pair<const char*, Str OfficerProfile::*> kProfileTexts[] = {
        {"inetofcfirst", &OfficerProfile::firstName}, {"inetofcnick", &OfficerProfile::nickName},
        {"inetofclast", &OfficerProfile::lastName},   {"inetofcgun1", &OfficerProfile::gun1},
        {"inetofcgun2", &OfficerProfile::gun2},       {"inetofcskin", &OfficerProfile::skin},
        {"inetofccamo", &OfficerProfile::camo},
    };
    static const std::pair<const char*, int32_t OfficerProfile::*> kProfileCounts[] = {
        {"inetofcammo11", &OfficerProfile::ammo11}, {"inetofcammo12", &OfficerProfile::ammo12},
        {"inetofcammo21", &OfficerProfile::ammo21}, {"inetofcammo22", &OfficerProfile::ammo22},
        {"inetofcfb", &OfficerProfile::flashbangs}, {"inetofccs", &OfficerProfile::csGas},
        {"inetofcc2", &OfficerProfile::c2},
    };
    static const char* const kAdapterKeys[] = {"adapter", "display_mode", "primary_guid", "secondary_guid"};

    for (const Clamped& c : kClamped) {
        if (CompareNoCase(key, c.key) != 0) continue;
        this->*c.field = std::clamp(ToInt(value), c.low, c.high);
        if (c.field == &Preferences::detail) sawDetail = true;
        return;
    }
    for (const auto& [name, field] : kFlags) {
        if (CompareNoCase(key, name) != 0) continue;
        this->*field = ToInt(value) == 1 ? 1 : 0;
        return;
    }
    for (const auto& [name, field] : kProfileTexts) {
        if (CompareNoCase(key, name) != 0) continue;
        (onlineProfile.*field).Assign(value);
        return;
    }
    for (const auto& [name, field] : kProfileCounts) {
        if (CompareNoCase(key, name) != 0) continue;
        onlineProfile.*field = ToInt(value);
        return;
    }
    for (const char* name : kAdapterKeys)
        if (CompareNoCase(key, name) == 0) return;

    if (CompareNoCase(key, "res") == 0) {
        resWidth = ToInt(value);
        const char* p = value;
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '-' || *p == '+') ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        resHeight = ToInt(p);
    } else if (CompareNoCase(key, "mousesensitivity") == 0) {
        const float read = static_cast<float>(std::atof(value));
        mouseSensitivity = !(read >= kLeastSensitivity) ? kLeastSensitivity : std::min(read, kMostSensitivity);
    } else if (CompareNoCase(key, "netport") == 0) {
        // Ports stop at 65535; the stream port is one above.
        const int32_t port = ToInt(value);
        if (port > 0 && port < 65535) netPort = port;
    } else if (CompareNoCase(key, "LANUsername") == 0) {
        lanUserName.Assign(value);
    } else if (CompareNoCase(key, "InetUsername") == 0) {
        inetUserName.Assign(value);
    } else if (CompareNoCase(key, "InetPassword") == 0) {
        if (!plat::IsProtectedSecret(value)) {
            inetPassword.Assign(value); // written before passwords were sealed; the next save seals it
            return;
        }
        std::string clear;
        if (plat::UnprotectSecret(value, clear)) {
            inetPassword.Assign(clear.c_str());
        } else {
            inetPassword.Assign(nullptr);
            Host().ConsoleNotice(LookupString("pref_password_lost"));
        }
        std::fill(clear.begin(), clear.end(), '\0');
    } else if (CompareNoCase(key, "inetofcyears") == 0) {
        onlineProfile.years = std::clamp(ToInt(value), 0, 99);
    } else if (CompareNoCase(key, "inetofcrace") == 0) {
        onlineProfile.race = std::clamp(ToInt(value), 0, 5);
    } else {
        // A key code and the name of the game button it works.
        const int32_t code = ToInt(key);
        const int32_t button = FindGameButton(value);
        if (code >= 1 && code <= 255 && button >= 0 && button < kGameButtons) {
            Str dropped;
            BindCommandKey(code, button, dropped);
        }
        // Anything else is an invalid preference, for the log that keeps nothing.
    }
}

std::string Preferences::FormatLines() const {
    std::string out;
    AppendF(out, "res=%d %d\n", resWidth, resHeight);
    AppendF(out, "blood=%d\nlightmaps=%d\nsound=%d\nmusic=%d\ndialog=%d\n", blood, lightmaps, soundVolume, musicVolume,
            dialogVolume);
    AppendF(out, "detail=%d\nshootgoodguys=%d\ndifficulty=%d\ninvertmouse=%d\n", detail, shootGoodGuys, difficulty,
            invertMouse);
    AppendF(out, "adapter=%s\n", adapter == 2 ? "primary" : adapter == 1 ? "secondary" : "software");
    AppendF(out, "brightness=%d\nmousesensitivity=%f\n", brightness, static_cast<double>(mouseSensitivity));
    AppendF(out, "aiofficertime=%d\naisuspecttime=%d\ndisplaydialog=%d\nnetport=%d\n", aiOfficerTime, aiSuspectTime,
            displayDialog, netPort);
    const OfficerProfile& p = onlineProfile;
    AppendF(out, "inetofcfirst=%s\n", OneLine(p.firstName).c_str());
    // The online officer's nick is always the online user name.
    AppendF(out, "inetofcnick=%s\n", OneLine(inetUserName).c_str());
    AppendF(out, "inetofclast=%s\ninetofcyears=%d\ninetofcrace=%d\n", OneLine(p.lastName).c_str(), p.years, p.race);
    AppendF(out, "inetofcgun1=%s\ninetofcammo11=%d\ninetofcammo12=%d\n", OneLine(p.gun1).c_str(), p.ammo11, p.ammo12);
    AppendF(out, "inetofcgun2=%s\ninetofcammo21=%d\ninetofcammo22=%d\n", OneLine(p.gun2).c_str(), p.ammo21, p.ammo22);
    AppendF(out, "inetofcfb=%d\ninetofcc2=%d\ninetofccs=%d\n", p.flashbangs, p.c2, p.csGas);
    AppendF(out, "inetofcskin=%s\ninetofccamo=%s\n", OneLine(p.skin).c_str(), OneLine(p.camo).c_str());
    if (GEngine* engine = Engine()) {
        for (int32_t i = 0; i < engine->displayModes.Count(); ++i) {
            const auto* mode = static_cast<const DisplayMode*>(engine->displayModes.At(i));
            if (mode)
                AppendF(out, "display_mode=%d %d %d %d\n", static_cast<int>(mode->width),
                        static_cast<int>(mode->height), static_cast<int>(mode->kind), static_cast<int>(mode->threeD));
        }
        for (const auto& [key, id] : {std::pair<const char*, const uint8_t*>{"primary_guid", engine->primaryAdapterId},
                                      {"secondary_guid", engine->secondaryAdapterId}})
            AppendF(out, "%s=%x %x %x %x\n", key, WordAt(id, 0), WordAt(id, 1), WordAt(id, 2), WordAt(id, 3));
    }
    AppendF(out, "LANUsername=%s\nInetUsername=%s\n", OneLine(lanUserName).c_str(), OneLine(inetUserName).c_str());
    std::string sealed;
    if (!inetPassword.IsEmpty() && !plat::ProtectSecret(inetPassword.Text(), sealed)) {
        // Never in clear: without a key the password is not kept.
        sealed.clear();
        Host().ConsoleNotice(LookupString("pref_password_not_saved"));
    }
    out += "InetPassword=" + sealed + "\n";
    for (int32_t button = 0; button < kGameButtons; ++button) {
        if (buttonKeys[button]) AppendF(out, "%u=%s\n", buttonKeys[button], GameButtonName(button));
    }
    return out;
}

int Preferences::Save() {
    Apply();
    if (fileName.IsEmpty()) return 0;
    std::string text = FormatLines();
    const bool written = plat::WriteFileAtomic(fileName.Text(), text.data(), text.size());
    std::fill(text.begin(), text.end(), '\0');
    if (!written) return 0;
    SaveOfficerProfiles();
    if (!customChat) ReplaceCustomChat();
    const std::string scratch = plat::UniqueFileName(".", "CustomChat", ".tmp");
    File out(plat::OpenFile(scratch, "wb"));
    if (out) {
        WriteCustomChat(customChat, out.get());
        const bool closed = std::fclose(out.release()) == 0;
        if (closed && plat::RenameFile(scratch, "CustomChat.dat"))
            LoadCustomChat("CustomChat.dat");
        else
            plat::DeleteFile(scratch);
    }
    Host().RefreshLayers();
    return 1;
}

void Preferences::Apply() {
    RebuildKeyMap();
    GEngine* engine = Engine();
    if (!engine) return;
    switch (detail) {
    case 0:
        engine->lowResTextures = 1;
        engine->mirrorsOn = 0;
        gEngineGlobals->lineSkip = 1;
        break;
    case 1:
    case 2:
        if (engine->highResTextures) engine->lowResTextures = 0;
        engine->mirrorsOn = detail == 2 && adapter != 3 ? 1 : 0;
        gEngineGlobals->lineSkip = 0;
        break;
    default:
        break;
    }
    engine->SetBrightness(brightness);
    engine->SetSoundCategoryVolume(0, soundVolume);
    engine->SetSoundCategoryVolume(1, musicVolume);
    engine->SetSoundCategoryVolume(2, dialogVolume);
    engine->SetSoundCategoryVolume(3, dialogVolume);
}

void Preferences::ReplaceCustomChat() {
    delete[] customChat;
    customChat = new CustomChatLine[kCustomChatLines];
}

void Preferences::LoadCustomChat(const char* name) {
    ReplaceCustomChat();
    File file(name ? plat::OpenFile(name, "rb") : nullptr);
    if (file) ReadCustomChat(customChat, file.get());
}

CustomChatLine* Preferences::ChatLine(int32_t page, int32_t slot) const {
    if (!customChat || page < 0 || page >= kCustomChatPages || slot < 0 || slot >= kCustomChatSlots) return nullptr;
    return &customChat[page * kCustomChatSlots + slot];
}

void Preferences::SetCustomChatName(int32_t page, int32_t slot, const char* text) {
    if (CustomChatLine* line = ChatLine(page, slot)) line->name.Assign(text);
}
void Preferences::SetCustomChatText(int32_t page, int32_t slot, const char* text) {
    if (CustomChatLine* line = ChatLine(page, slot)) line->text.Assign(text);
}
void Preferences::SetCustomChatSound(int32_t page, int32_t slot, const char* text) {
    if (CustomChatLine* line = ChatLine(page, slot)) line->sound.Assign(text);
}
void Preferences::SetCustomChatSendTo(int32_t page, int32_t slot, int32_t code) {
    if (CustomChatLine* line = ChatLine(page, slot)) line->sendTo = code;
}
const char* Preferences::GetCustomChatName(int32_t page, int32_t slot) const {
    const CustomChatLine* line = ChatLine(page, slot);
    return line ? line->name.Text() : nullptr;
}
const char* Preferences::GetCustomChatText(int32_t page, int32_t slot) const {
    const CustomChatLine* line = ChatLine(page, slot);
    return line ? line->text.Text() : nullptr;
}
const char* Preferences::GetCustomChatSound(int32_t page, int32_t slot) const {
    const CustomChatLine* line = ChatLine(page, slot);
    return line ? line->sound.Text() : nullptr;
}
int32_t Preferences::GetCustomChatSendTo(int32_t page, int32_t slot) const {
    const CustomChatLine* line = ChatLine(page, slot);
    return line ? line->sendTo : 0;
}
