/*
 * Runs a level script as a small state machine that Update steps. RunLine fetches the line at
 * mLineCounter, moves the counter on and dispatches on the first word. A cmd line goes through
 * ParseCmd to the named entity, and with wait or nowait ExpectReply books the answer in mReplies.
 * Wait picks which booked entries to hold for and keeps their indices in mWaitList; CheckWait lets
 * the script go on once those are answered or past their deadline. Answers arrive in
 * OnEntityMessage, which lowers the entry's count and steps the script at once.
 */
#include "game/level/Script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "game/data/PluginRegistry.h"
#include "game/data/ScriptDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/GameError.h"
#include "platform/files.h"

namespace {

PluginRegistration<GameEntity, script> gScriptPlugin(kPluginEntity, "script", 4000);

constexpr size_t kArgumentSize = 600;
constexpr int kMaxWaitNames = 8;
constexpr size_t kWaitNameSize = 300;
constexpr const char* kCmdUsage = "Format: CMD <entity> <command>[(parameters)] [wait|nowait] [timeout]";

float Now() {
    return TheEntityApp().GameTime();
}

bool IsCmdSeparator(char c) {
    return c == ' ' || c == ',' || c == '\t';
}

// True when the line starts with the word, without regard to case; the rest, blanks skipped, in rest.
bool StartsWithWord(const char* line, const char* word, const char*& rest) {
    // The word must be passed in lower case, since only the line's characters are folded.
    const size_t n = std::strlen(word);
    for (size_t i = 0; i < n; ++i)
        if (!line[i] || std::tolower(static_cast<unsigned char>(line[i])) != word[i]) return false;
    rest = SkipSpaces(line + n);
    return true;
}

// The words of text[begin, end) split at blanks, commas and tabs.
int SplitWords(const char* begin, const char* end, std::string* out, int room) {
    int count = 0;
    const char* p = begin;
    while (p < end) {
        while (p < end && IsCmdSeparator(*p))
            ++p;
        if (p >= end) break;
        const char* start = p;
        while (p < end && !IsCmdSeparator(*p))
            ++p;
        // Words past room are counted but not stored, so ParseCmd can tell two words from three or
        // more.
        if (count < room) out[count] = std::string(start, p);
        ++count;
    }
    return count;
}

enum class WaitMode { kNone, kWait, kNoWait };

// The timeout is filled in only together with kWait or kNoWait.
struct CmdLine {
    std::string entity;
    std::string text;
    WaitMode mode = WaitMode::kNone;
    float timeout = 0.0f;
};

// The argument of a "cmd" line; false when it is malformed.
bool ParseCmd(const char* argument, CmdLine& out) {
    // As an example, "door1 open(fast) wait 5" gives entity "door1", text "open fast", mode kWait
    // and timeout 5.
    char text[kArgumentSize];
    SafeStrCopy(text, argument, sizeof text);
    std::string words[3];
    const char* open = std::strchr(text, '(');
    if (!open) {
        // Without parentheses the line must be exactly two words; wait and nowait are looked for
        // only behind a closing parenthesis.
        if (SplitWords(text, text + std::strlen(text), words, 3) != 2) return false;
        out.entity = words[0];
        out.text = words[1];
        return true;
    }
    if (!std::strchr(open + 1, ')')) return false;
    if (SplitWords(text, open, words, 3) != 2) return false;
    // The parameters run to the next ")" after any ")" right behind the "(":
    // so "()" takes the rest of the line as its parameters.
    const char* parameters = open + 1;
    while (*parameters == ')')
        ++parameters;
    const char* close = std::strchr(parameters, ')');
    if (!close) close = parameters + std::strlen(parameters);
    out.entity = words[0];
    out.text = words[1];
    if (close > parameters) out.text += " " + std::string(parameters, close);
    const char* rest = *close ? close + 1 : close;
    std::string tail[2];
    const int n = SplitWords(rest, rest + std::strlen(rest), tail, 2);
    if (n == 0) return true;
    // Any other word here is ignored: the command still runs, with no reply expected.
    if (StrEqualNoCase(tail[0].c_str(), "wait"))
        out.mode = WaitMode::kWait;
    else if (StrEqualNoCase(tail[0].c_str(), "nowait"))
        out.mode = WaitMode::kNoWait;
    else
        return true;
    if (n < 2) return false;
    // atof gives 0 for text that is no number, so such a timeout fails the test below and the line
    // counts as malformed.
    out.timeout = static_cast<float>(std::atof(tail[1].c_str()));
    return out.timeout > 0.0f;
}

} // namespace

script::script() {
    // Zero cannot mark a free slot, because it is the index of the first reply entry.
    for (int32_t i = 0; i < kReplySlots; ++i)
        mWaitList[i].value = kFreeWaitSlot;
    mState.value = kStopped;
}

void script::Init(int32_t, int32_t, const EntityParams&) {
    // When the path is refused mScript stays null, and RunLine then stops the script at its first
    // step.
    const std::string file = std::string(GetName()) + ".dat";
    // The name comes from the map: it must not lead out of the game folder.
    if (!plat::IsContainedPath(file)) {
        GEngine::ErrorOpening(nullptr, file.c_str());
        return;
    }
    mScript = GetScriptDataTable(file.c_str());
}

void script::SetState(int32_t state) {
    if (mState.value == state) return;
    mState.value = state;
}

int script::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count < 1) return GameEntity::HandleCommand(words, count, reply);
    const char* w = words[0];
    if (StrEqualNoCase(w, "start")) {
        // A start rewinds from any state, but replies already booked stay booked.
        mLineCounter.value = 0;
        SetState(kRunning);
    } else if (StrEqualNoCase(w, "stop")) {
        SetState(kStopped);
    } else if (StrEqualNoCase(w, "pause")) {
        // A second pause must not save kPaused as the state to return to, or resume could never
        // leave it.
        if (mState.value != kPaused) {
            mStateBeforePause.value = mState.value;
            SetState(kPaused);
        }
    } else if (StrEqualNoCase(w, "resume")) {
        if (mState.value == kPaused) SetState(mStateBeforePause.value);
    } else {
        return GameEntity::HandleCommand(words, count, reply);
    }
    return 1;
}

void script::Update(float) {
    switch (mState.value) {
    case kWaiting:
        CheckWait();
        break;
    case kRunning:
        RunLine();
        break;
    case kSleeping:
        // Waking only changes the state; the next line runs on the following Update. The wake time
        // is absolute, so time spent paused counts towards the sleep.
        if (mWakeTime.value <= Now()) SetState(kRunning);
        break;
    default:
        break;
    }
}

void script::RunLine() {
    const char* line = mScript ? mScript->GetLine(mLineCounter.value) : nullptr;
    if (!line) {
        SetState(kStopped);
        return;
    }
    // The counter moves on before the line runs, so that goto can overwrite it. It then also
    // equals the line's number counted from 1, as the messages print it.
    ++mLineCounter.value;
    const int32_t number = mLineCounter.value;
    const char* rest = nullptr;
    if (StartsWithWord(line, "cmd", rest)) {
        RunCmd(rest, number);
    } else if (StartsWithWord(line, "goto", rest)) {
        const int32_t target = std::atoi(rest);
        mLineCounter.value = target < 2 ? 0 : target - 1;
    } else if (StartsWithWord(line, "wait", rest)) {
        Wait(rest);
    } else if (StartsWithWord(line, "stop", rest)) {
        SetState(kStopped);
    } else if (StartsWithWord(line, "sleep", rest)) {
        mWakeTime.value = Now() + static_cast<float>(std::atof(rest));
        SetState(kSleeping);
    } else if (line[0]) {
        EntityDebugPrint("Line: %d: Ignoring invalid command '%s'", static_cast<int>(number), line);
    }
}

void script::RunCmd(const char* argument, int32_t lineNumber) {
    CmdLine cmd;
    if (!ParseCmd(argument, cmd)) {
        EntityDebugPrint("Line: %d: Invalid CMD format: '%s'", static_cast<int>(lineNumber), argument);
        EntityDebugPrint("%s", kCmdUsage);
        return;
    }
    GameEntity* target = FindEntityOfClassId(0, cmd.entity.c_str());
    if (!target) {
        EntityDebugPrint("Line: %d: CMD: Entity '%s' not found", static_cast<int>(lineNumber), cmd.entity.c_str());
        return;
    }
    // With no wait mode the entity gets no reply record and nothing is booked.
    if (cmd.mode == WaitMode::kNone) {
        target->RunCommandText(cmd.text.c_str(), nullptr);
        return;
    }
    EntityMessage reply;
    EntityMessage::Create(reply, this, target);
    target->RunCommandText(cmd.text.c_str(), &reply);
    // The command may have removed its target: expect the reply from its handle.
    ExpectReply(*target, cmd.timeout);
    // After nowait the script runs on, yet the entry stays booked, so a later wait line can still
    // hold for it.
    if (cmd.mode == WaitMode::kWait) Wait(cmd.entity.c_str());
}

script::ReplyEntry* script::FindOutstanding(const EntityHandle& entity) {
    // Slot and magic must both match, and an entry with count 0 is skipped because its old handle
    // is left in place.
    for (ReplyEntry& entry : mReplies)
        if (entry.count.value > 0 && entry.entity.slot == entity.slot && entry.entity.magic == entity.magic)
            return &entry;
    return nullptr;
}

void script::ExpectReply(GameEntity& entity, float timeout) {
    const float deadline = Now() + timeout;
    EntityHandle handle;
    handle.SetFromEntity(&entity);
    if (ReplyEntry* entry = FindOutstanding(handle)) {
        // Commands to one entity share an entry, whose deadline only moves later. With a deadline
        // of 12, a command at time 10 with timeout 1 would end at 11, so 12 stays and the count
        // becomes 2.
        if (deadline > entry->deadline.value) entry->deadline.value = deadline;
        ++entry->count.value;
        return;
    }
    for (ReplyEntry& entry : mReplies) {
        if (entry.count.value != 0) continue;
        entry.entity.CopyFrom(handle);
        entry.deadline.value = deadline;
        entry.count.value = 1;
        return;
    }
    // With all entries taken the command has still been sent; only its reply goes unbooked.
    EntityDebugPrint("Too many outstanding replies: not waiting for '%s'", entity.GetName());
}

void script::Wait(const char* names) {
    for (int32_t i = 0; i < kReplySlots; ++i)
        mWaitList[i].value = kFreeWaitSlot;
    char text[kArgumentSize];
    SafeStrCopy(text, names, sizeof text);
    std::string words[kMaxWaitNames];
    int count = 0;
    // Names are split at blanks only, not at commas as in a cmd line, and those past the eighth
    // are dropped.
    for (const char* p = SkipSpaces(text); *p && count < kMaxWaitNames; p = SkipSpaces(p)) {
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        words[count++] = std::string(start, std::min(static_cast<size_t>(p - start), kWaitNameSize - 1));
    }
    // A bare wait holds for each entity that still owes a reply.
    if (count == 0) {
        for (int32_t i = 0; i < kReplySlots; ++i)
            if (mReplies[i].count.value > 0) mWaitList[i].value = static_cast<uint16_t>(i);
    }
    for (int k = 0; k < count; ++k) {
        for (int32_t i = 0; i < kReplySlots; ++i) {
            const ReplyEntry& entry = mReplies[i];
            if (entry.count.value <= 0) continue;
            const GameEntity* entity = entry.entity.GetServerEntity();
            // A name with no outstanding entry adds nothing to the list. If no name matches, the
            // list stays empty and the next CheckWait goes straight on.
            if (!entity || !StrEqualNoCase(entity->GetName(), words[k].c_str())) continue;
            mWaitList[k].value = static_cast<uint16_t>(i);
            break;
        }
    }
    SetState(kWaiting);
}

void script::CheckWait() {
    const float now = Now();
    for (int32_t slot = 0; slot < kReplySlots; ++slot) {
        const uint16_t index = mWaitList[slot].value;
        if (index == kFreeWaitSlot || index >= kReplySlots) continue;
        ReplyEntry& entry = mReplies[index];
        // One pending entry is enough to keep waiting. Slots before it are already released, and
        // the rest are looked at on a later call.
        if (entry.count.value > 0 && entry.deadline.value >= now) return;
        // Clearing the count frees the entry even when replies are still owed after a timeout; a
        // late one then finds no entry and is dropped.
        entry.count.value = 0;
        entry.deadline.value = 0.0f;
        mWaitList[slot].value = kFreeWaitSlot;
    }
    SetState(kRunning);
    // The next line runs in this same call, so the end of a wait costs no extra frame.
    RunLine();
}

void script::OnEntityMessage(const EntityMessage& message) {
    EntityHandle sender;
    sender.Set(message.senderSlot, message.senderMagic);
    if (!sender.GetServerEntity()) return;
    ReplyEntry* entry = FindOutstanding(sender);
    if (!entry) return;
    --entry->count.value;
    // Stepping here lets a wait that this reply completes end now and not at the next frame. A
    // running script also gets one more line run, while a paused or stopped one does not move.
    Update(0.0f);
}
