#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/DebugPrint.h"
#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameEntity.h"
#include "game/entity/WireBytes.h"

namespace {

constexpr int32_t kDialogLineType = 23;
constexpr int32_t kShotTraceType = 88;
constexpr int32_t kClientShotType = 89;
constexpr uint32_t kDialogRecordSize = 12;
constexpr uint32_t kShotRecordBytes = 8;
constexpr int kSendStream = 1;

GameEntity* ServerEntity(StandardEntity kind) {
    EntityServerGame* server = TheServerGame();
    return server ? server->GetStandardEntity(kind) : nullptr;
}

GameEntity* ClientEntity(StandardEntity kind) {
    EntityClientGame* client = TheClientGame();
    return client ? client->GetStandardEntity(kind) : nullptr;
}

// The server game's dialog player when this machine hosts, else the client's.
GameEntity* DialogPlayer() {
    if (GameEntity* player = ServerEntity(StandardEntity::kDialogPlayer)) return player;
    return ClientEntity(StandardEntity::kDialogPlayer);
}

uint32_t RoleByte(const GameEntity* character) {
    return character ? static_cast<uint32_t>(character->GetCharRole()) & 0xFF : 255;
}

// Coordinates to the nearest signed 16-bit integer; out of range ones stop at the ends.
[[maybe_unused]] uint16_t ToWireCoordinate(float value) {
    // Halves away from zero, as std::round, without the library call or branches: every shot sends six.
    // The fraction of a float this small is exact.
    const float clamped = value == value ? std::min(std::max(value, -32768.0f), 32767.0f) : 0.0f;
    const int32_t whole = static_cast<int32_t>(clamped);
    const float fraction = clamped - static_cast<float>(whole);
    const int32_t rounded = whole + (fraction >= 0.5f ? 1 : 0) - (fraction <= -0.5f ? 1 : 0);
    return static_cast<uint16_t>(static_cast<int16_t>(rounded));
}

// The six coordinates of a shot's ends as ToWireCoordinate gives them, little-endian.
void PutWireCoordinates(uint8_t* out, const GVector& start, const GVector& end) {
#if defined(__SSE2__) && (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
    // Four lanes at a time, each lane the scalar steps: NaN to 0, clamp, truncate, step a half away from zero.
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    const __m128 half = _mm_set1_ps(0.5f), minusHalf = _mm_set1_ps(-0.5f);
    auto round = [&](__m128 v) {
        v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
        v = _mm_min_ps(_mm_max_ps(v, lo), hi);
        const __m128i whole = _mm_cvttps_epi32(v);
        const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
        const __m128i up = _mm_castps_si128(_mm_cmpge_ps(fraction, half));
        const __m128i down = _mm_castps_si128(_mm_cmple_ps(fraction, minusHalf));
        return _mm_add_epi32(_mm_sub_epi32(whole, up), down);
    };
    const __m128i first = round(_mm_setr_ps(start.x, start.y, start.z, end.x));
    const __m128i second = round(_mm_setr_ps(end.y, end.z, 0.0f, 0.0f));
    // In range already, so the saturating pack keeps every value.
    alignas(16) uint8_t packed[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(packed), _mm_packs_epi32(first, second));
    std::memcpy(out, packed, 12);
#else
    const float points[6] = {start.x, start.y, start.z, end.x, end.y, end.z};
    for (int i = 0; i < 6; ++i)
        PutU16(out + 2 * i, ToWireCoordinate(points[i]));
#endif
}

} // namespace

void PlayServerSound(int32_t soundIndex, const GVector* position) {
    if (GameEntity* sender = ServerEntity(StandardEntity::kSoundSender)) sender->PostSound(soundIndex, position);
}

void SpawnServerEffect(const char* effectName, const GVector& position, const GVector& direction,
                       const char* parameters) {
    if (GameEntity* sender = ServerEntity(StandardEntity::kEffectSender))
        sender->PostEffect(effectName, position, direction, parameters);
}

float PlayDialog(const char* noun, const char* verb, const char* dialogCase, uint32_t speakerCode, GameEntity* about,
                 uint8_t interrupt, uint8_t audienceCode, uint8_t audienceFlag) {
    GameEntity* player = DialogPlayer();
    // Noted so that a scripted run can tell which radio lines were asked for.
    DebugPrint("Dialog line %s.%s.%s for speaker %u", noun ? noun : "", verb ? verb : "", dialogCase ? dialogCase : "",
               static_cast<unsigned>(speakerCode));
    return player ? player->QueueDialogLine(noun, verb, dialogCase, speakerCode, about, interrupt, audienceCode,
                                            audienceFlag, 1)
                  : 0.0f;
}

float SayDialogAs(GameEntity& character, const char* verb, const char* dialogCase, GameEntity* about, uint8_t interrupt,
                  uint8_t audienceCode, uint8_t audienceFlag) {
    GameEntity* player = DialogPlayer();
    return player
               ? player->PlayCharacterDialog(character, verb, dialogCase, about, interrupt, audienceCode, audienceFlag)
               : 0.0f;
}

void CancelDialogFor(GameEntity& character) {
    if (GameEntity* player = DialogPlayer()) player->CancelDialogFor(character.GetSpeakerCode());
}

float SendDialogRequest(uint32_t dialogId, uint32_t senderSlot, uint8_t filterFlag, uint8_t playFlag,
                        uint8_t recipientGroup, uint8_t teamFlag) {
    EntityClientGame* client = TheClientGame();
    if (!client) return 0.0f;
    uint8_t record[kDialogRecordSize];
    PutU32(record, dialogId);
    PutU32(record + 4, senderSlot);
    record[8] = filterFlag;
    record[9] = playFlag;
    record[10] = recipientGroup;
    record[11] = teamFlag;
    client->SendMessage(kDialogLineType, record, sizeof record, nullptr, 0, kSendStream);
    return client->HandleDialogRecord(record, sizeof record);
}

uint32_t MakeGameEventWord(int32_t eventCode, const GameEntity* actor, const GameEntity* target) {
    return (static_cast<uint32_t>(eventCode) & 0xFF) | RoleByte(target) << 8 | RoleByte(actor) << 16;
}

void SendGameEvent(int32_t eventCode, GameEntity& actor, GameEntity* target) {
    if (GameEntity* sender = ServerEntity(StandardEntity::kGameEventSender))
        sender->PostEvent(MakeGameEventWord(eventCode, &actor, target));
}

void RecordCareerEvent(uint32_t eventWord) {
    if (GameApp* app = TheGameApp(); app && app->career) app->career->RecordGameEvent(static_cast<int32_t>(eventWord));
}

uint32_t PollGameEvent() {
    GameEntity* sender = ClientEntity(StandardEntity::kGameEventSender);
    return sender ? sender->PollEvent() : 0;
}

void BroadcastShotTrace(const GVector& start, const GVector& end, uint16_t id, uint8_t flagByte, int32_t extraFlag,
                        int32_t recordCount, const void* records) {
    EntityServerGame* server = TheServerGame();
    if (!server) return;
    uint8_t record[kShotTraceRecordSize];
    PutWireCoordinates(record, start, end);
    PutU16(record + 12, id);
    record[14] = static_cast<uint8_t>(extraFlag ? flagByte | 0x80 : flagByte);
    const uint32_t extraBytes = records && recordCount > 0 ? static_cast<uint32_t>(recordCount) * kShotRecordBytes : 0;
    // Noted so that a scripted run can tell where the shots went.
    if (DebugNotesListened())
        DebugPrint("Shot trace %u from %.0f %.0f %.0f to %.0f %.0f %.0f", static_cast<unsigned>(id), start.x, start.y,
                   start.z, end.x, end.y, end.z);
    server->SendToAllClients(kShotTraceType, record, sizeof record, extraBytes ? records : nullptr, extraBytes,
                             kSendStream);
}

void SendClientShot(const GVector& point, uint32_t actions, uint32_t pitch, uint32_t heading, uint16_t nextItem,
                    uint8_t useStrength, uint16_t targetIndex, uint16_t targetMagic) {
    EntityClientGame* client = TheClientGame();
    if (!client) return;
    uint8_t record[kClientShotSize];
    PutF32(record, point.x);
    PutF32(record + 4, point.y);
    PutF32(record + 8, point.z);
    PutU32(record + 12, actions);
    PutU32(record + 16, pitch);
    PutU32(record + 20, heading);
    PutU16(record + 24, nextItem);
    record[26] = useStrength;
    PutU16(record + 27, targetIndex);
    PutU16(record + 29, targetMagic);
    client->SendMessage(kClientShotType, record, sizeof record, nullptr, 0, 0);
}
