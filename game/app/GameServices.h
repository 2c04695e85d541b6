#pragma once
// The small global services through which entities reach the games, the AI,
// the dialog player and the sound engine. Each finds its receiver (the server
// game's object when this machine hosts, else the client game's), passes the
// request on, and does nothing (answering 0, false or the empty text) when
// the receiver does not exist. Game thread only.
#include <cstdint>

#include "engine/GResource.h"
#include "engine/math/GVector.h"
#include "game/data/CharDataTable.h"

class EntityHandle;
class GameEntity;

// Sounds, effects and dialog.
// Through the server's sound sender, for every client.
void PlayServerSound(int32_t soundIndex, const GVector* position);
// Through the server's effect sender, for every client.
void SpawnServerEffect(const char* effectName, const GVector& position, const GVector& direction,
                       const char* parameters);
// The line noun.verb.case on the server's dialog player, else the client's; the game time it ends, 0 when none.
float PlayDialog(const char* noun, const char* verb, const char* dialogCase, uint32_t speakerCode, GameEntity* about,
                 uint8_t interrupt, uint8_t audienceCode, uint8_t audienceFlag);
// A line for the character on the same dialog player.
float SayDialogAs(GameEntity& character, const char* verb, const char* dialogCase, GameEntity* about, uint8_t interrupt,
                  uint8_t audienceCode, uint8_t audienceFlag);
// Drops the character's queued lines.
void CancelDialogFor(GameEntity& character);
// On a client: message 23 (the two values, then the four bytes) to the server,
// then the same record to the client's own dialog-line handler; what that handler answered.
float SendDialogRequest(uint32_t dialogId, uint32_t senderSlot, uint8_t filterFlag, uint8_t playFlag,
                        uint8_t recipientGroup, uint8_t teamFlag);
// A sound of the sound table on this machine; footstep sounds carry further in deathmatch.
void PlayTableSound(int32_t soundIndex, const GVector* position, bool footstep);
// The engine's instance of that name for the resource, played; its handle.
ResourceHandle PlaySoundAt(const char* soundName, ResourceHandle soundResource, const GVector* position, float inner,
                           float outer, int32_t loop, int32_t volumePercent, bool noEnvironment);
// Positioned with a position and an outer range above 0, else not; a volume above -1 is set.
void PlaySoundInstance(ResourceHandle sound, const GVector* position, float inner, float outer, int32_t loop,
                       float volume, bool noEnvironment);
// Without an end notice; nothing for handle 0.
void StopSound(ResourceHandle sound);
bool IsSoundPlaying(ResourceHandle sound);
void SetSoundVolume(ResourceHandle sound, int32_t percent);
// 0 for handle 0 or a finished sound.
int32_t GetSoundVolumeIfPlaying(ResourceHandle sound);
float AnimDurationSeconds(ResourceHandle animation, float rate);

// Game events, scores and shots.
// Code in bits 0-7, the target's role (255 without one) in 8-15, the actor's role in 16-23.
void SendGameEvent(int32_t eventCode, GameEntity& actor, GameEntity* target);
uint32_t MakeGameEventWord(int32_t eventCode, const GameEntity* actor, const GameEntity* target);
void RecordCareerEvent(uint32_t eventWord);
// On a client: the next new entry of its game event sender; 0 without one.
uint32_t PollGameEvent();
// On the server: message 88 to every client, the 15-byte record and recordCount 8-byte records.
void BroadcastShotTrace(const GVector& start, const GVector& end, uint16_t id, uint8_t flagByte, int32_t extraFlag,
                        int32_t recordCount, const void* records);
inline constexpr uint32_t kShotTraceRecordSize = 15;
// On a client: message 89, the 31-byte control record, to the server.
void SendClientShot(const GVector& point, uint32_t actions, uint32_t pitch, uint32_t heading, uint16_t nextItem,
                    uint8_t useStrength, uint16_t targetIndex, uint16_t targetMagic);
inline constexpr uint32_t kClientShotSize = 31;

// AI and orders; each does nothing (false) without the AI manager.
bool CanAICharactersSeeEachOther(GameEntity& a, GameEntity& b);
void NotifyAIDeathmatchScore(GameEntity& character);
void NotifyAIShotFired(GameEntity* shooter, const void* shotData, int32_t valueA, int32_t valueB, int32_t flag);
void NotifyAIShotImpact(GameEntity* shooter, const GVector& point, int32_t ammoType, int32_t gun);
void NotifyAICharacterHit(GameEntity& character, const GVector& point, int32_t gunEntry, int32_t ammoEntry);
void NotifyAIDoorBreached(GameEntity& door);
void NotifyAIDoorBreachedBy(GameEntity& door, GameEntity* character);
void NotifyAIDoorClosedAt(const GVector& point);
void NotifyAIExplosion(GameEntity* const* characters, int32_t count, const GVector& position);
void NotifyAIGasAt(const GVector& point);
void NotifyAIRestrained(GameEntity& character);
// The side flag is 1 when the character's role is 5 or more.
void IssueTeamOrderFromChar(int32_t command, const EntityHandle& target, const EntityHandle& second,
                            const GVector& point, int32_t valueA, int32_t valueB, GameEntity* character);
// True in free-for-all and last man standing, else the manager's flag of that team.
bool AITeamFlag(int32_t team);

// Game setup queries.
// Without a player: 0, 3, 5, 5, 5, 5, 11, 11, 11.
void GetPlayerLoadout(int32_t clientId, int32_t out[9]);
bool IsRosterSlotUsed(int32_t rosterSlot);
const char* GetRosterModelText(int32_t rosterSlot);
// "VSK" when the model's body type is missing or empty.
const char* GetRosterBodyType(int32_t rosterSlot);
// 1 unless the model's factor is above 0.
float GetRosterModelFactor(int32_t rosterSlot);
const char* GetRosterName(int32_t rosterSlot);
const char* GetRosterCamo(int32_t rosterSlot);
// Only for a slot that holds a player (IsRosterSlotUsed).
int32_t GetRosterClientId(int32_t rosterSlot);
// A random value from -1 to 5 without a player.
int32_t GetRosterTeamValue(int32_t rosterSlot);
// All four 0 when the name or the table is absent.
void GetScenarioValues(const char* name, int32_t& a, int32_t& b, int32_t& c, int32_t& d);
bool IsLocalPlayerId(int32_t clientId);

// World.
void FindPortalsAt(const GVector& point, uint32_t& outId, uint32_t& outNeighbourId);
void SetPortalOpen(uint32_t portalId, int32_t open);
// In the HUD's communication line, when there is a HUD.
void ShowHudMessage(const char* text, int32_t kind);
// A blast at the point: in a room with an explosive atmosphere the characters go down.
void DownCharactersInCell(const GVector& point);
// Event 19 outside the versus games: every character goes down and the mission ends.
void DownAllCharacters();

// Colours and model names.
// Never null.
const char* GetCharacterColorName(const GameEntity* character);
const char* GetPlayerColorName(int32_t playerSlot);
// Red, green, blue from 0 to 1; white for an unknown name.
void ColorByName(const char* name, GVector& out);
// IsCivilianModelName and IsSuspectModelName (the model-name prefixes) come with the character table.
