/*
 * Makes server entities from a class name or a named template. Both ways collect key=value pairs
 * in a list, class name first, and pass it to SpawnAndPost, which spawns through the server game
 * and then runs PostSpawn. All strings are split before the spawn, so a malformed one leaves no
 * half-made entity behind.
 */
#include "game/entity/EntityCreation.h"

#include <cstring>

#include "engine/EngineUtils.h"
#include "game/data/GameTables.h"
#include "game/entity/EntDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "engine/GKeyValue.h"
#include "game/entity/GameEntity.h"
#include "game/entity/GameError.h"

namespace {

// Splits a key=value string into the list; false when it holds no "=".
bool AppendPair(KeyValueList& pairs, const char* text) {
    // Works on a copy because the split writes into the text. At most 299 characters are kept, so
    // an = beyond them is not found and the string is refused.
    char buffer[kParamStringSize];
    SafeStrCopy(buffer, text, sizeof buffer);
    char* equals = std::strchr(buffer, '=');
    if (!equals) return false;
    *equals = '\0';
    char key[kParamStringSize];
    CopyTrimRight(key, buffer, sizeof key);
    pairs.Append(key, SkipSpaces(equals + 1));
    return true;
}

// Spawns through the server game and runs the new entity's PostSpawn; null when nothing was made.
GameEntity* SpawnAndPost(const KeyValueList& pairs) {
    EntityServerGame* server = TheServerGame();
    if (!server) return nullptr;
    // The parameters are built on a pointer to the caller's list, which therefore has to outlive
    // the spawn.
    EntityRecord* record = server->SpawnEntity(0, 0, EntityParams(&pairs));
    if (!record || !record->entity) return nullptr;
    // Runs only once the record has an entity; a record without one counts as a failed spawn.
    record->PostSpawn();
    return record->entity;
}

} // namespace

GameEntity* CreateEntity(const char* className, const char* const* strings, int count) {
    KeyValueList pairs;
    pairs.Append("classname", className);
    for (int i = 0; i < count; ++i) {
        if (!AppendPair(pairs, strings[i])) {
            GameError("Invalid parameter list passed to CreateEntity");
            return nullptr;
        }
    }
    GameEntity* entity = SpawnAndPost(pairs);
    // Also reached when no server game is installed. Failure here only prints, while
    // CreateTemplateEntity raises an error.
    if (!entity) EntityDebugPrint("Entity %s not found", className ? className : "");
    return entity;
}

GameEntity* CreateEntityArgs(const char* className, std::initializer_list<const char*> strings) {
    const char* kept[kMaxCreateStrings];
    int count = 0;
    for (const char* text : strings) {
        // Strings past the hundredth are dropped without a message.
        if (!text || !text[0] || count == kMaxCreateStrings) break;
        kept[count++] = SkipSpaces(text);
    }
    return CreateEntity(className, kept, count);
}

GameEntity* CreateTemplateEntity(const char* templateName, const char* fileName,
                                 std::initializer_list<const char*> strings) {
    KeyValueList pairs;
    if (EntDataTable* table = GetEntityTemplates(fileName)) {
        // An unknown name yields the table's first entry, so null here means an empty table.
        if (const EntityTemplate* found = table->FindTemplate(templateName)) {
            pairs.Append("classname", found->className.Text());
            for (int32_t i = 0; i < found->parameters.Count(); ++i) {
                const TemplateParameter* p = found->parameters.At(i);
                pairs.Append(p->key.Text(), p->value.Text());
            }
        }
    }
    // Without a file name the extra strings are ignored as well, and the spawn is tried with an
    // empty list.
    if (fileName) {
        for (const char* text : strings) {
            if (!text || !text[0]) break;
            if (!AppendPair(pairs, SkipSpaces(text))) {
                GameError("Invalid parameter list passed to CreateTemplateEntity");
                return nullptr;
            }
        }
    }
    GameEntity* entity = SpawnAndPost(pairs);
    if (!entity)
        GameError("Template entity %s(%s) not found", templateName ? templateName : "", fileName ? fileName : "");
    return entity;
}
