/*
 * Builds a session start record from plain fields and hands it over, either to an installed poster
 * or to the application.
 */
#include "ui/prompts/SessionStartWriter.h"

#include <cstring>

#include "game/app/GameApp.h"

namespace {
SessionStartPoster gPoster = nullptr;
}

void CopySessionName(char* field, uint32_t size, const char* text) {
    if (!field || size == 0) return;
    // At most size - 1 bytes are copied, so a 40-character name in a 32-byte field keeps 31. The
    // rest is zeroed, which ends the string; a null text clears the field.
    size_t length = text ? strnlen(text, size - 1) : 0;
    if (length) memcpy(field, text, length);
    memset(field + length, 0, size - length);
}

std::unique_ptr<SessionStartParams> MakeSessionStartParams(const SessionStartFields& fields) {
    auto record = std::make_unique<SessionStartParams>();
    record->host = fields.host;
    record->lan = fields.lan;
    record->singlePlayer = fields.singlePlayer;
    record->returning = fields.returning;
    CopySessionName(record->gameName, kSessionGameNameSize, fields.gameName);
    CopySessionName(record->mapName, kSessionMapNameSize, fields.mapName);
    CopySessionName(record->password, kSessionPasswordSize, fields.password);
    record->gameType = fields.gameType;
    record->maxPlayers = fields.maxPlayers;
    return record;
}

void PostSessionStart(std::unique_ptr<SessionStartParams> record) {
    if (!record) return;
    if (gPoster) {
        gPoster(std::move(record));
        return;
    }
    // Without a poster or an application the record is freed on return.
    if (GameApp* app = TheGameApp()) app->PostAppEventRecord(kEventSessionStart, std::move(record));
}

void SetSessionStartPoster(SessionStartPoster poster) {
    gPoster = poster;
}
