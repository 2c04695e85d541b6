#include "ui/prompts/PromptFactory.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <strings.h>
#include <vector>

#include "game/app/PromptMusic.h"
#include "ui/prompts/ControlKinds.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PropText.h"
#include "ui/prompts/SpriteControl.h"

using namespace proptext;

namespace {

constexpr uint32_t kEventOptionsVideo = 23;

// A class not registered yet: a generic prompt that answers its own class name.
class NamedClassPrompt : public EPrompt {
public:
    // Keeps the pointer without copying the text, so the name must outlive the prompt. MakeOfClass
    // passes names from the class table, which are string literals.
    NamedClassPrompt(const char* className, const char* background, GameSize size, uint32_t fill)
        : EPrompt(nullptr, 0, background, size, fill, 1), className_(className) {}
    const char* GetClassName() const override { return className_; }

private:
    const char* className_;
};

struct PromptClass {
    const char* name;
    PromptClassMaker maker;
};

// Built on the first call, so registration works however early it comes. Lookups go through the
// list from the front, and PromptClassName exposes the same order by index.
std::vector<PromptClass>& Classes() {
    static std::vector<PromptClass> classes = [] {
        std::vector<PromptClass> list;
        for (const char* name : {"EPrompt",
                                 "LANLobby",
                                 "LANJoinStatus",
                                 "QenLoginStatus",
                                 "QenChgPassStatus",
                                 "QenChatStatus",
                                 "QenCreateGameStatus",
                                 "QenJoinGameStatus",
                                 "QenLoginPrompt",
                                 "QenChgPassPrompt",
                                 "QenLobbyChatPrompt",
                                 "QenLobbyCareerPrompt",
                                 "QenPickServerPrompt",
                                 "QenDownloadStatusPrompt",
                                 "QenLobbyGamesPrompt",
                                 "QenLobbyRoomsPrompt",
                                 "QenCreateRoomPrompt",
                                 "GameInfoPrompt",
                                 "LanCreateGame",
                                 "QenCreateGame",
                                 "PasswordPrompt",
                                 "QenRoomPasswordPrompt",
                                 "Options",
                                 "KeyMapPrompt",
                                 "CustomChatPrompt",
                                 "DeathmatchPrompt",
                                 "DebriefPrompt",
                                 "ML_Prompt",
                                 "OpsPrompt"})
            list.push_back({name, nullptr});
        // Index 0 is "EPrompt", so that name must stay first in the list above. The other entries
        // start without a maker and fall back to NamedClassPrompt until one is registered.
        list[0].maker = [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
            return new EPrompt(nullptr, 0, background, size, fill, 1);
        };
        return list;
    }();
    return classes;
}

EPrompt* MakeOfClass(const PromptClass& entry, const char* background, GameSize size, uint32_t fill) {
    if (entry.maker) return entry.maker(background, size, fill);
    return new NamedClassPrompt(entry.name, background, size, fill);
}

// The comparison ignores case, so registering a type again in different case replaces the earlier
// maker.
std::map<std::string, ContainerElementMaker, bool (*)(const std::string&, const std::string&)>& ContainerTypes() {
    static std::map<std::string, ContainerElementMaker, bool (*)(const std::string&, const std::string&)> types(
        [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    return types;
}

// Null becomes an empty line, which both factories reject. Cutting a long control line can remove
// its closing parenthesis, and then ControlFactory fails it.
std::string Cut(const char* line) {
    std::string text = line ? line : "";
    if (text.size() > kMaxLine) text.resize(kMaxLine);
    return text;
}

} // namespace

bool RegisterPromptClass(const char* className, PromptClassMaker maker) {
    for (PromptClass& entry : Classes())
        if (strcasecmp(entry.name, className) == 0) {
            entry.maker = maker;
            return true;
        }
    return false;
}

int32_t PromptClassCount() {
    return static_cast<int32_t>(Classes().size());
}
// The index is not checked; it must be from 0 to PromptClassCount() - 1.
const char* PromptClassName(int32_t index) {
    return Classes()[static_cast<size_t>(index)].name;
}

EPrompt* PromptFactory(const char* line) {
    std::string text = Cut(line);
    // Anything from the first "(" on is dropped before the words are counted.
    if (const size_t open = text.find('('); open != std::string::npos) text.resize(open);
    std::vector<std::string> words = Words(text);
    // Words past the tenth are ignored. The first eight are required; keep-underlying and music
    // are optional.
    if (words.size() > 10) words.resize(10);
    if (words.size() < 8) return nullptr;
    auto coordinate = [](const std::string& w) {
        return std::clamp(ToInt(w), -SpriteControl::kCoordinateLimit, SpriteControl::kCoordinateLimit);
    };
    const plat::Rect rect{coordinate(words[3]), coordinate(words[4]), coordinate(words[5]), coordinate(words[6])};
    // Subtracting in 64 bits cannot overflow. A left of 100 and a right of 40 give -60, which is
    // raised to a width of 1, while Init still receives the rectangle with its edges as given.
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    const GameSize size{static_cast<int32_t>(std::clamp<int64_t>(width, 1, INT32_MAX)),
                        static_cast<int32_t>(std::clamp<int64_t>(height, 1, INT32_MAX))};
    const uint32_t colour = static_cast<uint32_t>(ToInt(words[7]));
    const PromptClass* entry = nullptr;
    for (const PromptClass& c : Classes())
        if (EqualNoCase(words[0], c.name)) {
            entry = &c;
            break;
        }
    if (!entry) return nullptr;
    PromptHost& host = ThePromptHost();
    // The event runs at once, before the top prompt is read below, so that read sees whatever the
    // event did to the stack.
    if (strcasecmp(entry->name, "Options") == 0 && host.HasClientGame()) host.RunAppEvent(kEventOptionsVideo);
    EPrompt* prompt = MakeOfClass(*entry, words[2].c_str(), size, colour);
    if (!prompt) return nullptr;
    PromptBase* top = host.TopPrompt();
    // Set before Init, so the flag is already in place while the prompt initialises. Without a top
    // prompt there is nothing to keep.
    if (words.size() > 8 && ToInt(words[8]) != 0 && top) prompt->keepUnderlying = 1;
    if (!prompt->Init(words[1].c_str(), words[2].c_str(), rect, colour, top)) {
        delete prompt;
        return nullptr;
    }
    // The count was capped at ten, so this means that a music word is present. It comes after
    // Init, so a failed prompt sets no music.
    if (words.size() == 10) SetPromptMusic(words[9].c_str(), prompt);
    return prompt;
}

SpriteControl* ControlFactory(const char* line) {
    const std::string text = Cut(line);
    std::string before, properties, after;
    if (!SplitEnclosed(text, '(', ')', before, properties, after)) {
        // Without properties no kind loads; an unmatched "(" fails the line too.
        return nullptr;
    }
    const std::vector<std::string> words = Words(before);
    if (words.size() < 4) return nullptr;
    // Tests only the first character after an optional sign: "-5" and "12x" pass, "-" and "x12" do
    // not.
    auto isNumber = [](const std::string& w) {
        size_t i = w[0] == '-' || w[0] == '+' ? 1 : 0;
        return i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]));
    };
    if (!isNumber(words[1]) || !isNumber(words[2]) || !isNumber(words[3])) return nullptr;
    const int32_t version = ToInt(words[1]);
    const plat::Point at{
        std::clamp(ToInt(words[2]), -SpriteControl::kCoordinateLimit, SpriteControl::kCoordinateLimit),
        std::clamp(ToInt(words[3]), -SpriteControl::kCoordinateLimit, SpriteControl::kCoordinateLimit)};
    SpriteControl* control = MakeControlOfKind(words[0].c_str(), at);
    if (!control) return nullptr;
    // The control is still owned here, so a failed load must delete it; on success ownership
    // passes to the caller.
    if (!control->LoadProps(properties.c_str(), version)) {
        delete control;
        return nullptr;
    }
    return control;
}

void RegisterContainerType(const char* type, ContainerElementMaker maker) {
    ContainerTypes()[type] = maker;
}

ContainerElementMaker FindContainerType(const char* type) {
    // Uses find rather than indexing, so asking for an unknown type adds no empty entry to the
    // map.
    auto it = ContainerTypes().find(type ? type : "");
    return it == ContainerTypes().end() ? nullptr : it->second;
}

// Formats the whole part and the fraction separately: -3.75 with one decimal gives -3 and 7,
// printed as "-3.7". The sign comes from the value itself, because -0.5 has a whole part whose
// magnitude is just 0. Infinities and NaN print as zero, and with 0 decimals the point remains, so
// 2.5 gives "2.".
std::string FormatFixed(float value, int32_t decimals) {
    decimals = std::clamp(decimals, 0, 9);
    if (!std::isfinite(value)) value = 0.0f;
    const double whole = std::trunc(static_cast<double>(value));
    double scale = 1;
    for (int32_t i = 0; i < decimals; ++i)
        scale *= 10;
    // Narrowing to float before truncating absorbs the value's binary error. 0.7f is slightly
    // below 0.7, and times 10 it gives 6.9999999 in double; as a float that rounds to 7, where
    // truncating the double would print 6.
    const float fraction = static_cast<float>((static_cast<double>(value) - whole) * scale);
    const int64_t digits = static_cast<int64_t>(std::fabs(std::trunc(fraction)));
    // The largest float has 39 digits before the point; with sign, point, 9 decimals and
    // terminator that is 51 characters.
    char buffer[64];
    const double magnitude = std::fabs(whole);
    // The fraction is padded with zeros to the number of decimals, so 1.0625 with two prints
    // "1.06" and not "1.6".
    if (decimals > 0)
        std::snprintf(buffer, sizeof buffer, "%s%.0f.%0*lld", value < 0.0f ? "-" : "", magnitude, decimals,
                      static_cast<long long>(digits));
    else
        std::snprintf(buffer, sizeof buffer, "%s%.0f.", value < 0.0f ? "-" : "", magnitude);
    return buffer;
}

namespace {
constexpr struct {
    int32_t code;
    const char* name;
} kCodeNames[] = {{100000, "consolecmd"}, {100001, "xedit"}, {100002, "promptcmd"}, {100004, "controlcmd"}};
} // namespace

// Names match in any case, and null matches none of them.
int32_t PromptCodeFromName(const char* text) {
    for (const auto& entry : kCodeNames)
        if (text && strcasecmp(text, entry.name) == 0) return entry.code;
    return ToInt(text ? text : "");
}

// Codes outside the table come out as digits, such as 100003, which PromptCodeFromName reads back
// as the same number.
std::string PromptCodeName(int32_t code) {
    for (const auto& entry : kCodeNames)
        if (entry.code == code) return entry.name;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", code);
    return buffer;
}
