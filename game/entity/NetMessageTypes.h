#pragma once
// The message types the game peers share, and the shortest payload each
// handler reads. Types 0 to 94 exist; the others are ignored.
#include <cstdint>

enum NetMessageType : int32_t {
    kMsgFragment = 0,
    kMsgUpdateHeader = 1,
    kMsgInitialUpdateBegin = 2,
    kMsgInitialUpdateEnd = 3,
    kMsgClientStarted = 4,
    kMsgAcknowledge = 5,
    kMsgInitialUpdateReceived = 6,
    kMsgClientReady = 7,
    kMsgConsoleCommand = 8,
    kMsgEntityState = 9,
    kMsgPing = 10,
    kMsgPingReply = 11,
    kMsgSessionJoin = 12, // a joiner's request to the pre-game session, which the lobby handles
    kMsgMissionLoading14 = 14,
    kMsgStatsRequest = 17,
    kMsgMissionStatus = 18,
    kMsgMissionLoading20 = 20,
    kMsgMissionStats = 21,
    kMsgMissionLoading22 = 22,
    kMsgDialogLine = 23,
    kMsgMissionResultsStatus = 24,
    kMsgPromptMessage = 25,
    kMsgChat = 26,
    kMsgMissionLoading35 = 35,
    kMsgProbe = 38,
    kMsgProbeReply = 39,
    kMsgJoinRequest = 45,
    kMsgDirectLinkOffer = 46,
    kMsgDirectLinkUp = 47,
    kMsgNoDirectLink = 48,
    kMsgEntityUpdate = 49,
    kMsgClientEntityUpdate = 50,
    kMsgObjectiveRecord = 51,
    kMsg52 = 52,
    kMsg53 = 53,
    kMsgConnectionLost = 54,
    kMsgUserNotice = 55,
    kMsgClientStreamBroke = 56,
    kMsgOnlinePlayerLeft = 57,
    kMsgLeaveGame = 58,
    kMsgServerGone = 60,
    kMsgShotTrace = 88,
    kMsgPlayerControl = 89,
    kMsgScoreChange = 94,
};

// Fixed parts of the payloads.
inline constexpr uint32_t kStateRecordHeadSize = 8;
inline constexpr uint32_t kMissionSummarySize = 18; // 16-byte header and the u16 count
inline constexpr uint32_t kMissionObjectiveSummarySize = 8;
inline constexpr uint32_t kDialogLineSize = 12;
inline constexpr uint32_t kChatHeaderSize = 51;
inline constexpr uint32_t kShotTraceHeadSize = 15;
inline constexpr uint32_t kShotTraceSize = 8;
inline constexpr uint32_t kPlayerStateSize = 31;
inline constexpr uint32_t kScoreChangeHeadSize = 12;

// The bytes a peer's handler of that type reads before any count in the payload; 0 for none.
uint32_t MinimumPayloadLength(int32_t type);
