/*
 * Moves values between a control's slot and the game by variable name. A name is resolved once
 * into its table row and the families whose tokens it contains, and an exchange then runs the case
 * registered for the row's id, followed by the handlers of the matching families. Cases, family
 * handlers and an optional replacement exchange are process-wide, so the variable groups have to
 * register theirs before an exchange can reach them. The helpers at the end carry the slot
 * conventions that the registered handlers share.
 */
#include "ui/prompts/PromptVars.h"

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "game/data/Str.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PropText.h"
#include "ui/prompts/PulldownMenuControl.h"

namespace {

// This id is handled here before the registered cases are looked at, so a handler registered under
// it is not called.
constexpr uint32_t kTestTextId = 1;

// The second pass's tokens, in the order they are tested.
constexpr const char* kGroupTokens[kPromptVarGroupCount] = {
    "debriefdm",     "debriefcareer",  "debriefcoop",     "keymap_btn_name_", "keymap_btn_key_", "custchat_name",
    "custchat_text", "custchat_sound", "custchat_sendto", "deathmatchprompt", "MP_Loading_"};

Str& TestText() {
    static Str text;
    return text;
}

// Built on first use, so registrations work even if they run during static initialisation.
std::map<uint32_t, PromptVarCase>& Cases() {
    static std::map<uint32_t, PromptVarCase> cases;
    return cases;
}

PromptVarFamily gFamilies[kPromptVarGroupCount] = {};
PromptVarExchange gExchange = nullptr;

// A name with a dot as it stands, else with ".bmp", then ".tga".
bool ImageFileExists(const char* name) {
    FileManagerList* files = gEngineGlobals ? gEngineGlobals->fileManager : nullptr;
    if (!files || !name || !*name) return false;
    if (std::strchr(name, '.')) return files->Exists(name) != 0;
    for (const char* suffix : {".bmp", ".tga"})
        if (files->Exists((std::string(name) + suffix).c_str())) return true;
    return false;
}

const char* FindNoCase(const char* text, const char* token) {
    const size_t n = std::strlen(token);
    for (const char* p = text; *p; ++p)
        if (strncasecmp(p, token, n) == 0) return p;
    return nullptr;
}

bool TestTextCase(const PromptVarRef&, uint32_t, uint8_t direction, PromptVarSlot slot) {
    if (slot.form != PromptVarSlot::kText || !slot.cell) return true;
    Str& cell = *static_cast<Str*>(slot.cell);
    if (direction)
        TestText() = cell;
    else
        cell = TestText();
    return true;
}

// Ids 178 to 187 share the handler registered under 178, but it still receives the real id: 181
// looks up 178 and passes 181. The terminator row has id 0, so a name that is in no row goes
// straight to the families.
void TableExchange(const PromptVarRef& ref, PromptVarSlot slot) {
    const PromptVarDef& row = PromptVarTable[ref.row];
    if (row.id != 0) {
        PromptVarCase handler = nullptr;
        if (row.id == kTestTextId) {
            handler = TestTextCase;
        } else if (auto it = Cases().find(row.id >= 178 && row.id <= 187 ? 178 : row.id); it != Cases().end()) {
            handler = it->second;
        }
        if (handler && !handler(ref, row.id, row.direction, slot)) return;
    }
    for (int32_t g = 0; g < kPromptVarGroupCount; ++g)
        if (ref.groups & (1u << g) && gFamilies[g]) gFamilies[g](ref, ref.numbers[g], slot);
}

} // namespace

// A linear scan that ends at the row with id 0. A null name gives the same index as an unknown
// one, so the result can index the table without a check.
int32_t FindPromptVarRow(const char* name) {
    if (!name) return kPromptVarCount;
    int32_t row = 0;
    for (; PromptVarTable[row].id != 0; ++row)
        if (strcasecmp(PromptVarTable[row].name, name) == 0) return row;
    return row;
}

// The token may stand anywhere in the name, and characters between it and the number are skipped:
// "keymap_btn_name_12" gives 12. The custom-chat families also skip zeros in front, and a name
// without digits gives 0.
int32_t PromptVarNumber(const char* name, PromptVarGroup group) {
    const char* at = name ? FindNoCase(name, kGroupTokens[group]) : nullptr;
    if (!at) return 0;
    at += std::strlen(kGroupTokens[group]);
    const bool chat = group >= kGroupCustChatName && group <= kGroupCustChatSendTo;
    while (*at && !(chat ? (*at >= '1' && *at <= '9') : std::isdigit(static_cast<unsigned char>(*at))))
        ++at;
    return proptext::ToInt(at);
}

PromptVarRef ResolvePromptVar(const char* name) {
    PromptVarRef ref;
    ref.name = name;
    ref.row = FindPromptVarRow(name);
    // The families are not exclusive: a name holding two tokens sets two bits and carries a number
    // for each.
    for (int32_t g = 0; name && g < kPromptVarGroupCount; ++g)
        if (FindNoCase(name, kGroupTokens[g])) {
            ref.groups |= 1u << g;
            ref.numbers[g] = PromptVarNumber(name, static_cast<PromptVarGroup>(g));
        }
    return ref;
}

void ExchangePromptVar(const char* name, PromptVarSlot slot) {
    ExchangeResolvedPromptVar(ResolvePromptVar(name), slot);
}

// A replacement exchange takes over completely; neither the table's cases nor the families run
// beside it.
void ExchangeResolvedPromptVar(const PromptVarRef& ref, PromptVarSlot slot) {
    if (gExchange)
        gExchange(ref, slot);
    else
        TableExchange(ref, slot);
}

void SetPromptVarExchange(PromptVarExchange exchange) {
    gExchange = exchange;
}
PromptVarExchange ThePromptVarExchange() {
    return gExchange;
}
void SetPromptVarCase(uint32_t id, PromptVarCase handler) {
    Cases()[id] = handler;
}
void SetPromptVarFamily(PromptVarGroup group, PromptVarFamily handler) {
    if (group >= 0 && group < kPromptVarGroupCount) gFamilies[group] = handler;
}

bool TakePromptAction(PromptVarSlot slot) {
    if (slot.form != PromptVarSlot::kInteger || !slot.cell) return false;
    int32_t& value = *static_cast<int32_t*>(slot.cell);
    if (value == 0) return false;
    value = 0;
    return true;
}

bool PromptToggleIsOn(int32_t state) {
    return state == 2 || state == 5;
}

// A null name leaves the slot as it is. While the fallback is showing, its name differs from the
// wanted one, so each call looks for the image again and picks it up once it exists.
void SetPromptVarSprite(PromptVarSlot slot, const char* name, const char* fallback, bool ignoreCase) {
    GEngine* engine = PromptEngine();
    if (slot.form != PromptVarSlot::kSprite || !slot.cell || !engine || !name) return;
    uint32_t& handle = *static_cast<uint32_t*>(slot.cell);
    if (handle) {
        char current[128] = {};
        engine->GetSpriteName(handle, current, sizeof current);
        // At most 127 characters are compared, which is what the buffer holds beside its
        // terminator.
        const bool same = ignoreCase ? strncasecmp(current, name, 127) == 0 : std::strncmp(current, name, 127) == 0;
        if (same) return;
    }
    if (ImageFileExists(name))
        handle = engine->FindOrCreateSprite(name, true);
    else
        handle = fallback ? engine->FindOrCreateSprite(fallback, true) : 0;
}

bool SetPromptVarChoices(PromptVarSlot slot, const char* choiceText, int32_t value) {
    if (slot.form != PromptVarSlot::kChoice || !slot.cell) return false;
    return ReplaceMenuChoices(static_cast<PulldownMenuControl*>(slot.cell), choiceText, value);
}

const char* PromptTestText() {
    return TestText().Text();
}

void ResetPromptVarState() {
    TestText().Assign(nullptr);
}
