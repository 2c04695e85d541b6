/*
 * Ties an entity to the network record that is current at its construction, then answers for name,
 * serial and side through that record, with a fallback for an entity that has none. HandleMessage
 * turns raw message bytes into a bounded command text or a typed entity message and passes either
 * on to a virtual method. Error and Log format alike, but one ends in the fatal error and the
 * other in the installed sink.
 */
#include "game/entity/GameEntity.h"

#include <cstdarg>
#include <cstdio>

#include "engine/EngineUtils.h"
#include "game/entity/EntityClassInfo.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameError.h"
#include "game/entity/NetVar.h"

namespace {

EntityLogSink gLogSink = nullptr;

} // namespace

void SetEntityLogSink(EntityLogSink sink) {
    gLogSink = sink;
}

GameEntity::GameEntity() : record_(CurrentRecord()) {
    // Linked both ways here in the base, so the record already points at the entity while derived
    // constructors run.
    if (record_) record_->entity = this;
}

int32_t GameEntity::HandleMessage(uint32_t code, const void* data, uint32_t length) {
    if (code == kMsgCommandText) {
        if (!data || length == 0) return 0;
        // The text is bounded by its length, whether or not it holds its terminator.
        const char* source = static_cast<const char*>(data);
        char text[kCommandTextSize];
        uint32_t n = 0;
        // The length is tested before the byte is read, and one place stays free for the
        // terminator: a 700-byte text keeps its first 599 characters.
        while (n < length && n + 1 < sizeof text && source[n]) {
            text[n] = source[n];
            ++n;
        }
        text[n] = '\0';
        return RunCommandText(text, nullptr);
    }
    if (code == kMsgEntityMessage) {
        // A message too short for the struct is dropped, yet still answers 1.
        if (data && length >= sizeof(EntityMessage)) OnEntityMessage(*static_cast<const EntityMessage*>(data));
        return 1;
    }
    return 0;
}

bool GameEntity::IsServerSide() const {
    return record_ && record_->IsServerSide();
}

uint16_t GameEntity::GetSerial() const {
    return record_ ? record_->serial : 0;
}

const char* GameEntity::GetName() const {
    return record_ ? record_->name : "";
}

void GameEntity::SetName(const char* text) {
    if (record_) record_->SetName(text);
}

bool GameEntity::IsKindOf(const char* className) const {
    // The walk starts at the entity's own class, so a class counts as its own kind; null class
    // info gives false.
    for (const EntityClassInfo* info = GetClassInfo(); info; info = info->base)
        if (StrEqualNoCase(info->name, className)) return true;
    return false;
}

bool GameEntity::IsKindOfId(int32_t classId) const {
    for (const EntityClassInfo* info = GetClassInfo(); info; info = info->base)
        if (info->classId == classId) return true;
    return false;
}

void GameEntity::Remove() {
    if (!record_) return;
    if (record_->IsServerSide()) {
        if (EntityServerGame* server = TheServerGame()) server->DeleteEntity(*record_);
    } else if (EntityClientGame* client = TheClientGame()) {
        client->RemoveEntity(*record_);
    }
}

void GameEntity::Error(const char* format, ...) const {
    char text[kGameErrorBufferSize];
    text[0] = '\0';
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Without a record IsServerSide is false, so such an entity reports as a client.
    if (IsServerSide())
        GameError("Server entity '%s': %s", GetName(), text);
    else
        GameError("Client: %s", text);
}

void GameEntity::Log(const char* format, ...) const {
    // Tested first, so a silent log skips the formatting.
    if (!gLogSink || !logFlag_) return;
    char text[kGameErrorBufferSize];
    text[0] = '\0';
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gLogSink(*this, text);
}
