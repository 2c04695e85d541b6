#pragma once
// The pre-game session's message set and the wire layout of each record,
// little-endian, texts zero-padded in their fields. The builders write what a
// machine of this game sends; the readers never look past the payload.
#include <cstdint>
#include <string>
#include <vector>

class GameSetup;
struct RequiredMod;

enum SessionMessageType : int32_t {
    kSessionClientReady = 6,
    kSessionPingReq = 10,
    kSessionPingReply = 11,
    kSessionJoinReq = 12,
    kSessionJoinReply = 13,
    kSessionJoinCancel = 14,
    kSessionStartGame = 19,
    kSessionHostCancelled = 22,
    kSessionLanGameInfo = 29,
    kSessionClientJoined = 30,
    kSessionClientLeft = 31,
    kSessionClientStatus = 32,
    kSessionChat = 33,
    kSessionGameInfoUpdate = 34,
    kSessionModInfoRequest = 36,
    kSessionModInfoResponse = 37,
    kSessionServerPingRequest = 38,
    kSessionServerPingResponse = 39,
    kSessionFullGameInfoRequest = 40,
    kSessionFullGameInfoResponse = 41,
    kSessionHook42 = 42,
    kSessionHook43 = 43,
    kSessionLanGameClosed = 44,
    kSessionConnectionLost = 54,
    kSessionPlayerLost = 55,
    kSessionPeerClosed = 56,
    kSessionRoutingClientLeft = 57,
    kSessionBooted = 58,
    kSessionTimedOut = 59,
    kSessionRelayLost = 79,
};

// Peer ids of the headers: the host, and a machine that has no id yet.
inline constexpr int32_t kSessionHostId = 10;
inline constexpr int32_t kSessionNoId = 65535;
inline constexpr int32_t kSessionMaxClients = 10;

inline constexpr uint32_t kJoinReqSize = 80;
inline constexpr uint32_t kJoinNameField = 30;
inline constexpr uint32_t kPasswordField = 32;
inline constexpr uint32_t kJoinReplySize = 1070;
inline constexpr uint32_t kModRecordSize = 36;
inline constexpr uint32_t kClientJoinedSize = 1109;
inline constexpr uint32_t kClientLeftSize = 1068;
inline constexpr uint32_t kPlayerNameField = 32;
inline constexpr uint32_t kModInfoHeaderSize = 20;
inline constexpr int32_t kModsPerDatagram = 12;
inline constexpr uint32_t kFullInfoResponseHead = 132;
inline constexpr uint32_t kFullInfoPlayerSize = 34;
inline constexpr uint32_t kDownloadUrlField = 128;

// Join result words.
inline constexpr uint32_t kJoinAccepted = 0, kJoinGameFull = 1, kJoinWrongVersion = 2, kJoinWrongPassword = 3;

// The text of a field that ends at its NUL or at the field's end, whichever comes first.
std::string FieldText(const uint8_t* p, uint32_t size);
// A text cut to size - 1 bytes, zero-padded to size.
void PutField(uint8_t* p, uint32_t size, const char* text);

// JoinReq of the joining machine: name, password, routing id, firewall, race, address, mission names.
std::vector<uint8_t> BuildJoinRequest(const char* name, const char* password, uint32_t routingId, uint8_t firewall,
                                      uint8_t race, uint32_t address, const std::vector<std::string>& missions);
// A refusal: client id -1, the result, an empty record, no mods.
std::vector<uint8_t> BuildJoinRefusal(uint32_t result);
// An admission: the client id, the host's full record, its active mods, and the custom scenario's texts
// when one is selected.
std::vector<uint8_t> BuildJoinAdmission(int32_t clientId, const GameSetup& setup, const std::vector<RequiredMod>& mods);
// ClientJoined: the host's record (mask everything) and the new player's name, id, slot, race and firewall flag.
std::vector<uint8_t> BuildClientJoined(const GameSetup& setup, const char* name, int32_t clientId, int32_t slot,
                                       uint8_t race, uint8_t firewall);
std::vector<uint8_t> BuildClientLeft(const GameSetup& setup, int32_t clientId);
// The datagrams of a ModInfoResponse; the campaign's missions (when given) ride in the last one that has room.
std::vector<std::vector<uint8_t>> BuildModInfoResponse(uint32_t value, const std::vector<RequiredMod>& mods,
                                                       const std::vector<std::string>* campaignMissions);
std::vector<uint8_t> BuildFullGameInfoResponse(const GameSetup& setup, const char* downloadUrl);

// The texts after a reply's or an update's fixed part: the scenario's name, then its packed lists, each
// ending at its NUL or at the message end. Nothing is stored when no text follows.
void ReadScenarioTexts(GameSetup& setup, const uint8_t* payload, uint32_t size, uint32_t textsAt);
