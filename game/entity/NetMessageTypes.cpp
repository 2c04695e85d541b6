/*
 * Gives the payload length below which NetPeer::OnNetMessage drops a message of a type before a
 * handler sees it. A fixed part that grows needs its row here to grow too, because
 * NetPeer::Dispatch subtracts head sizes from the unsigned length and would wrap on a shorter
 * payload.
 */
#include "game/entity/NetMessageTypes.h"

#include "game/data/MissionObjective.h"

uint32_t MinimumPayloadLength(int32_t type) {
    switch (type) {
    case kMsgFragment:
        return 6;
    case kMsgUpdateHeader:
    case kMsgInitialUpdateBegin:
    case kMsgPing:
    case kMsgDirectLinkOffer:
        return 8;
    case kMsgAcknowledge:
    case kMsgUserNotice:
        return 12;
    case kMsgEntityState:
        return kStateRecordHeadSize;
    case kMsgPingReply:
    case kMsgPromptMessage:
    case kMsgClientStreamBroke:
    case kMsgOnlinePlayerLeft:
        return 4;
    case kMsgMissionStatus:
    case kMsgMissionResultsStatus:
        return kMissionSummarySize;
    case kMsgMissionStats:
        return 1;
    case kMsgDialogLine:
        return kDialogLineSize;
    case kMsgChat:
        return kChatHeaderSize;
    case kMsgEntityUpdate:
        return 6;
    case kMsgClientEntityUpdate:
        return 9;
    case kMsgObjectiveRecord:
        return static_cast<uint32_t>(kPackedObjectiveSize);
    case kMsgShotTrace:
        return kShotTraceHeadSize;
    case kMsgPlayerControl:
        return kPlayerStateSize;
    case kMsgScoreChange:
        return kScoreChangeHeadSize;
    // Types without a row pass even with an empty payload, so their handlers have to test the
    // length themselves.
    default:
        return 0;
    }
}
