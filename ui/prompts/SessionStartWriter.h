#pragma once
// The prompts' way to start a game from a set-up record: the record is built
// with its names cut to their fields and posted to the application as event
// 21, which owns it from then on (an undelivered record is freed with its
// message). The links stay empty unless the caller moves some in.
#include <cstdint>
#include <memory>

#include "game/app/SessionStart.h"

struct SessionStartFields {
    uint32_t host = 0;
    uint32_t lan = 0;
    uint32_t singlePlayer = 0;
    uint32_t returning = 0;
    const char* gameName = nullptr;
    const char* mapName = nullptr;
    const char* password = nullptr;
    uint32_t gameType = 0;
    uint32_t maxPlayers = 0;
};

// Names longer than their fields are cut (63, 31, 31 characters) and always terminated.
std::unique_ptr<SessionStartParams> MakeSessionStartParams(const SessionStartFields& fields);
// Copies the text into the field, cut to size - 1 characters.
void CopySessionName(char* field, uint32_t size, const char* text);

// Posts event 21 with the record to the application (through the installed poster in tests).
void PostSessionStart(std::unique_ptr<SessionStartParams> record);
using SessionStartPoster = void (*)(std::unique_ptr<SessionStartParams> record);
// Null goes back to the application's.
void SetSessionStartPoster(SessionStartPoster poster);
