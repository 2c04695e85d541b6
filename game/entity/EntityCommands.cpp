// The entity text language: "set", "get", "dump", "log", "trigger", "delete".
#include <cstring>

#include "engine/EngineUtils.h"
#include "game/entity/EntityClassInfo.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/GameEntity.h"

namespace {

bool IsWordSeparator(char c) {
    // The comma counts as a blank, so a value typed as "1,2,3" reaches the commands as three
    // words.
    return c == ' ' || c == ',' || c == '\t';
}

} // namespace

// Splits a private copy in place and hands the words to HandleCommand. The words point into this
// stack buffer, so a handler must not keep them after it returns. Text beyond the buffer or the
// word limit is dropped.
int GameEntity::RunCommandText(const char* text, const EntityMessage* reply) {
    char buffer[kCommandTextSize];
    SafeStrCopy(buffer, text, sizeof buffer);
    const char* words[kMaxCommandWords];
    int count = 0;
    char* p = buffer;
    while (*p && count < kMaxCommandWords) {
        // Overwriting the separators also terminates the word before them: "set locked, 1" becomes
        // "set", "locked" and "1".
        while (IsWordSeparator(*p))
            *p++ = '\0';
        if (!*p) break;
        words[count++] = p;
        while (*p && !IsWordSeparator(*p))
            ++p;
    }
    // Whatever follows the last kept word is cut off from it.
    if (*p) *p = '\0';
    if (HandleCommand(words, count, reply)) return 1;
    // The reply is posted from here only when no handler took the command, with all bits of the
    // code set and no delay.
    if (reply) PostEntityMessage(*reply, static_cast<uint32_t>(-1), 0.0f);
    return 0;
}

// Answers 1 for a known command word even if the command then did nothing, such as "set" without a
// value; 0 is kept for unknown or absent words.
int GameEntity::HandleCommand(const char* const* words, int count, const EntityMessage*) {
    if (count < 1) return 0;
    const char* command = words[0];
    const char* const* rest = words + 1;
    const int restCount = count - 1;
    if (StrEqualNoCase(command, "set")) {
        CommandSet(rest, restCount);
    } else if (StrEqualNoCase(command, "get")) {
        CommandGet(rest, restCount);
    } else if (StrEqualNoCase(command, "dump")) {
        CommandDump();
    } else if (StrEqualNoCase(command, "log")) {
        CommandLog(rest, restCount);
    } else if (StrEqualNoCase(command, "trigger")) {
        Triggered();
    } else if (StrEqualNoCase(command, "delete")) {
        Remove();
    } else {
        return 0;
    }
    return 1;
}

void GameEntity::CommandSet(const char* const* words, int count) {
    EntityClassInfo* info = GetClassInfo();
    if (count < 2 || !info) return;
    char value[kSetValueSize];
    size_t used = 0;
    value[0] = '\0';
    for (int i = 1; i < count; ++i) {
        // Joins the words after the name with single spaces, so "1", "2", "3" become "1 2 3". Both
        // writes stop one character short of the buffer to leave room for the terminator; a longer
        // value is cut.
        if (i > 1 && used + 1 < sizeof value) value[used++] = ' ';
        for (const char* c = words[i]; *c && used + 1 < sizeof value; ++c)
            value[used++] = *c;
    }
    value[used] = '\0';
    int accepted = 0;
    if (!SetFieldText(info, *this, words[0], value, accepted))
        Log("variable '%s' not found", words[0]);
    else if (accepted)
        Log("variable '%s' set to '%s'", words[0], value);
    else
        Log("variable '%s' didn't recognize '%s'", words[0], value);
}

void GameEntity::CommandGet(const char* const* words, int count) {
    EntityClassInfo* info = GetClassInfo();
    if (count != 1 || !info) return;
    char text[kFieldTextSize];
    if (GetFieldText(info, *this, words[0], text, sizeof text))
        Log("variable '%s' = '%s'", words[0], text);
    else
        Log("variable '%s' not found", words[0]);
}

void GameEntity::CommandDump() {
    // The flag is raised for the length of the dump and then put back, so a dump leaves the
    // entity's log setting as it was.
    const int32_t oldFlag = logFlag_;
    logFlag_ = 1;
    const EntityClassInfo* chain[kMaxDumpClasses];
    int depth = 0;
    // Collected from the derived class up and printed in reverse, so for a door based on actor the
    // actor's variables come first. In a chain longer than the array the most basic classes are
    // left out.
    for (const EntityClassInfo* info = GetClassInfo(); info && depth < kMaxDumpClasses; info = info->base)
        chain[depth++] = info;
    char text[kFieldTextSize];
    for (int level = depth - 1; level >= 0; --level) {
        const EntityClassInfo* info = chain[level];
        Log("--------------- %s variables ---------------", info->name);
        for (int32_t i = 0; i < info->fieldCount; ++i) {
            info->fields[i].ToText(*this, text, sizeof text);
            Log("%s = %s", info->fields[i].name, text);
        }
    }
    logFlag_ = oldFlag;
}

void GameEntity::CommandLog(const char* const* words, int count) {
    if (count != 1) return;
    // Every word other than "on" switches the log off; without a word the setting stays.
    logFlag_ = StrEqualNoCase(words[0], "on") ? 1 : 0;
}
