/*
 * Carries sounds, effects, dialog lines, game events and shots between game code and the server or
 * client game. Most calls find a standard entity of the running game and hand the work to it; when
 * the game or the entity is absent they do nothing or return 0. Dialog requests and client shots
 * are instead packed by hand into byte records and sent as messages. Game events travel as one
 * packed word, which the server side posts, the client side polls and the career can record.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/DebugPrint.h"
#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/app/ShotTraceMessage.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameEntity.h"
#include "game/entity/WireBytes.h"

namespace {

constexpr int32_t kDialogLineType = 23;
constexpr int32_t kClientShotType = 89;
constexpr uint32_t kDialogRecordSize = 12;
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

// 255 stands for nobody. The role is cut to its low byte, so a role of -1 would read as 255 as
// well.
uint32_t RoleByte(const GameEntity* character) {
    return character ? static_cast<uint32_t>(character->GetCharRole()) & 0xFF : 255;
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

// The request is printed even when there is no dialog player to queue it; the result is then 0.
// Null texts are printed as empty ones because %s must not be given a null pointer.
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
    // The player is asked by speaker code, not by entity, so the cancellation covers whatever it
    // holds under that code.
    if (GameEntity* player = DialogPlayer()) player->CancelDialogFor(character.GetSpeakerCode());
}

// Packs the request into 12 bytes: two 32-bit words at 0 and 4, then four single bytes at 8 to 11.
// The offsets are the message format, so both ends have to change together.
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
    // The same record is also handled on this machine, straight after sending, and that local
    // handling supplies the returned value.
    return client->HandleDialogRecord(record, sizeof record);
}

// Packs the event code into bits 0-7, the target's role into bits 8-15 and the actor's into bits
// 16-23. Event 6 by an actor of role 3 with no target gives 0x03FF06. A code above 255 loses its
// upper bits.
uint32_t MakeGameEventWord(int32_t eventCode, const GameEntity* actor, const GameEntity* target) {
    return (static_cast<uint32_t>(eventCode) & 0xFF) | RoleByte(target) << 8 | RoleByte(actor) << 16;
}

namespace {

// Apart from the sender's lookup: every shot hit sends an event, and without a
// sender it should cost no more than the lookup.
[[gnu::noinline]] void PostGameEvent(GameEntity& sender, int32_t eventCode, GameEntity& actor, GameEntity* target) {
    sender.PostEvent(MakeGameEventWord(eventCode, &actor, target));
}

} // namespace

void SendGameEvent(int32_t eventCode, GameEntity& actor, GameEntity* target) {
    if (GameEntity* sender = ServerEntity(StandardEntity::kGameEventSender))
        PostGameEvent(*sender, eventCode, actor, target);
}

void RecordCareerEvent(uint32_t eventWord) {
    // The application and its career are both optional; without either the event goes unrecorded.
    if (GameApp* app = TheGameApp(); app && app->career) app->career->RecordGameEvent(static_cast<int32_t>(eventWord));
}

// Reads from the client game's sender, whereas SendGameEvent posts to the server game's. 0 is the
// answer when there is no sender.
uint32_t PollGameEvent() {
    GameEntity* sender = ClientEntity(StandardEntity::kGameEventSender);
    return sender ? sender->PollEvent() : 0;
}

// Writes debug output and nothing else; BroadcastShotTrace is what sends a trace.
void NoteShotTrace(uint16_t id, const GVector& start, const GVector& end) {
    DebugPrint("Shot trace %u from %.0f %.0f %.0f to %.0f %.0f %.0f", static_cast<unsigned>(id), start.x, start.y,
               start.z, end.x, end.y, end.z);
}

void BroadcastShotTrace(const GVector& start, const GVector& end, uint16_t id, uint8_t flagByte, int32_t extraFlag,
                        int32_t recordCount, const void* records) {
    if (EntityServerGame* server = TheServerGame())
        SendShotTrace(*server, start, end, id, flagByte, extraFlag, recordCount, records);
}

// Packs the shot without padding: the point at 0, three 32-bit words from 12, nextItem at 24 and
// useStrength at 26. A plain struct laid over the record would not match it.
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
    // The single byte before it puts this 16-bit field at the odd offset 27. The last field ends
    // at byte 31, so kClientShotSize must be at least 31.
    PutU16(record + 27, targetIndex);
    PutU16(record + 29, targetMagic);
    client->SendMessage(kClientShotType, record, sizeof record, nullptr, 0, 0);
}
