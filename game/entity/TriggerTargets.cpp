// Target lists: "name", "name=command", "name=(command,command)", entries separated by commas.
#include <cstring>

#include "engine/EngineUtils.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"

namespace {

// Triggers that fire further targets at once stop at this depth, and one
// outermost list reaches at most this many entities through all its chains.
constexpr int kMaxTriggerDepth = 64;
constexpr int kMaxTriggerTargets = 4096;
int gTriggerDepth = 0;
int gTargetsReached = 0;

// The length includes the terminating zero, so "trigger" is sent as 8 bytes.
void SendCommandText(GameEntity& entity, const char* text) {
    entity.HandleMessage(kMsgCommandText, text, static_cast<uint32_t>(std::strlen(text) + 1));
}

// Each comma-separated piece of the command, trimmed, as its own command text.
void SendCommands(GameEntity& entity, const char* command) {
    // The copy below has no length check: command must be shorter than kTargetListSize. Ranges cut
    // from the buffer in SendTriggerToTargets keep to that.
    char piece[kTargetListSize];
    const char* p = command;
    while (*p) {
        const char* end = std::strchr(p, ',');
        if (!end) end = p + std::strlen(p);
        const size_t n = static_cast<size_t>(end - p);
        std::memcpy(piece, p, n);
        piece[n] = '\0';
        char trimmed[kTargetListSize];
        CopyTrimRight(trimmed, SkipSpaces(piece), sizeof trimmed);
        // Empty pieces send nothing, so "open,,close" gives two commands.
        if (trimmed[0]) SendCommandText(entity, trimmed);
        // Steps over a comma but stays on the terminating zero, which ends the loop.
        p = *end ? end + 1 : end;
    }
}

// Reaches every listed entity with the name, ignoring case, until the shared target budget runs
// out. Returns how many were reached.
int TriggerNamed(const char* name, const char* command) {
    EntityList* list = LookupMainList();
    if (!list) return 0;
    int reached = 0;
    for (int32_t i = 0; i < list->Count(); ++i) {
        EntityRecord* record = list->At(i);
        if (!record || !record->entity || !StrEqualNoCase(record->name, name)) continue;
        if (!TriggerChainLink::CountTarget()) break;
        // Handling the message can run further triggers, so the record is held until the call is
        // back.
        record->AddRef();
        if (command)
            SendCommands(*record->entity, command);
        else
            SendCommandText(*record->entity, "trigger");
        record->Release();
        ++reached;
    }
    return reached;
}

// Copies text[start, end) into out.
void CopyRange(char* out, const char* text, int start, int end) {
    const size_t n = static_cast<size_t>(end - start);
    std::memcpy(out, text + start, n);
    out[n] = '\0';
}

} // namespace

// Depths 0 to 63 enter and a link made at depth 64 is refused. Only the outermost link resets the
// target count, so nested lists draw on the same budget.
TriggerChainLink::TriggerChainLink() : entered_(gTriggerDepth < kMaxTriggerDepth) {
    if (!entered_) return;
    if (gTriggerDepth == 0) gTargetsReached = 0;
    ++gTriggerDepth;
}

TriggerChainLink::~TriggerChainLink() {
    // A refused link never raised the depth, so it must not lower it.
    if (entered_) --gTriggerDepth;
}

bool TriggerChainLink::CountTarget() {
    if (gTargetsReached >= kMaxTriggerTargets) return false;
    ++gTargetsReached;
    return true;
}

// Scans once, noting where name and command start and end. For "door=(open,lock)" the name is
// [0,4) and the command [6,15): the inner comma does not end the entry, and SendCommands later
// splits "open,lock" in two.
int SendTriggerToTargets(const char* targetList) {
    // Lives until the function returns, so a handler that calls back in here counts one level
    // deeper.
    const TriggerChainLink link;
    if (!link.Entered()) return 0;
    char text[kTargetListSize];
    // The scan runs on a local copy and stays valid even if a triggered entity changes the
    // caller's string.
    SafeStrCopy(text, targetList, sizeof text);
    int count = 0;
    int nameStart = -1, nameEnd = -1, commandStart = -1, commandEnd = -1;
    bool inParentheses = false;
    for (int i = 0;; ++i) {
        const char c = text[i];
        if (c == '\0' || (c == ',' && !inParentheses)) {
            if (nameStart >= 0) {
                char name[kTargetListSize], command[kTargetListSize];
                CopyRange(name, text, nameStart, nameEnd >= 0 ? nameEnd : i);
                if (commandStart >= 0) CopyRange(command, text, commandStart, commandEnd >= 0 ? commandEnd : i);
                // Without command text, as in "lamp" or "lamp=", the null pointer makes
                // TriggerNamed send the plain "trigger".
                count += TriggerNamed(name, commandStart >= 0 ? command : nullptr);
            }
            if (c == '\0') break;
            nameStart = nameEnd = commandStart = commandEnd = -1;
            inParentheses = false;
            continue;
        }
        if (c == ' ') {
            // The first space after a name ends it, so "lamp on" reads like "lamp=on". A space
            // also ends a bare command: "lamp=fade slow" sends "fade", while "lamp=(fade slow)"
            // keeps both words.
            if (nameStart >= 0 && nameEnd < 0)
                nameEnd = i;
            else if (nameEnd >= 0 && commandStart >= 0 && commandEnd < 0 && !inParentheses)
                commandEnd = i;
        } else if (c == '=') {
            if (nameStart >= 0 && nameEnd < 0) nameEnd = i;
        } else if (c == '(') {
            if (nameStart >= 0 && commandStart < 0) inParentheses = true;
        } else if (c == ')') {
            inParentheses = false;
            if (commandStart >= 0 && commandEnd < 0) commandEnd = i;
        } else if (nameStart < 0) {
            nameStart = i;
        } else if (nameEnd >= 0 && commandStart < 0) {
            commandStart = i;
        }
    }
    return count;
}
