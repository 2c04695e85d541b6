// The client game's message handlers: what the server sends, checked before use.
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/app/BriefingPromptMaker.h"
#include "game/app/Career.h"
#include "game/app/ChatMessage.h"
#include "game/app/GameApp.h"
#include "game/app/GameClient.h"

#include "game/app/BriefingPromptMaker.h"
#include "game/app/GameClientSupport.h"
#include "game/app/GameQueries.h"
#include "game/app/MissionRecord.h"
#include "game/app/PromptStack.h"
#include "game/data/CheckedFormat.h"
#include "game/data/MissionObjective.h"
#include "game/data/StringLookup.h"
#include "game/entity/EntityUpdateReader.h"
#include "game/entity/GameEntity.h"
#include "game/entity/GameError.h"
#include "game/entity/HudService.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/PendingUpdates.h"
#include "game/entity/WireBytes.h"
#include "platform/clock.h"

namespace {

// Turns the server's messages into changes of the client's entities, HUD lines and application
// events. OnNetMessage first drops host-only notices of the wrong origin, then lets the base class
// dispatch to the handlers. Entity states and updates share RecordForHead to find or make the
// entity they speak of, and are ignored until OnInitialUpdate sets receiving_. Chat, score and
// leave lines need a HUD root, while the notices that end the game are posted as events.
constexpr int32_t kNoSenderSlot = -1;
// Longest text of a score change or chat line that is shown.
constexpr size_t kLineSize = 512;

GameApp* App() {
    return TheGameApp();
}

Career* TheCareer() {
    GameApp* app = App();
    return app ? app->career : nullptr;
}

// A text that runs to the end of the payload, copied with a bound and terminated.
void CopyText(char* out, size_t size, const uint8_t* text, uint32_t length) {
    size_t n = 0;
    // The bound n + 1 < size keeps one byte for the terminator, so a 512-byte buffer takes at most
    // 511 characters. A zero byte ends the copy early, and a text without one stops at length.
    while (n + 1 < size && n < length && text[n] != 0) {
        out[n] = static_cast<char>(text[n]);
        ++n;
    }
    out[n] = 0;
}

// The types only the host may send.
bool IsHostOnly(int32_t type) {
    return type == kMsgMissionStats || type == kMsgUserNotice || type == kMsgLeaveGame || type == kMsgServerGone;
}

} // namespace

bool GameClient::IsFromHost(uint32_t originAddress) const {
    // The local origin is no proof by itself: it counts when this process runs the server game or
    // the peer is not remote.
    if (originAddress == kLocalOriginAddress) return TheServerGame() != nullptr || !IsRemote();
    // Zero means that no direct address was recorded, so it must not match an origin of 0.
    if (directHostAddress_ != 0 && originAddress == directHostAddress_) return true;
    // An address set explicitly wins over the setup record's. When both are 0 the host is unknown
    // and the notice is refused.
    const uint32_t host = hostAddress_ != 0 ? hostAddress_ : SetupHostAddress();
    return host != 0 && originAddress == host;
}

void GameClient::OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* data,
                              uint32_t length, uintptr_t connection, uint32_t port) {
    const int32_t kind = static_cast<int32_t>(type);
    const auto origin = static_cast<uint32_t>(connection);
    // The link's end and the client's own update step make 54 (and 60) here.
    const bool selfMade = origin == kLocalOriginAddress && (kind == kMsgConnectionLost || kind == kMsgServerGone);
    // The test comes before the base call, so a refused notice does not touch the peer's own
    // message handling.
    if (IsHostOnly(kind) && !selfMade && !IsFromHost(origin)) {
        EntityDebugPrint("Client %d: dropping msg %d that did not come from the host", ClientId(), kind);
        return;
    }
    NetPeer::OnNetMessage(sequence, target, sender, type, data, length, connection, port);
}

void GameClient::TakeUpdateHeader(uint32_t sequence, uint32_t acknowledged) {
    if (!IsLinkReliable()) pending_->Acknowledge(acknowledged, nextClientSequence_);
    // The old number has to be saved before the new one overwrites it; after updates 7 and 8 the
    // pair is 7 and 8.
    previousServerSequence_ = lastServerSequence_;
    lastServerSequence_ = sequence;
    updateDue_ = true;
    const uint32_t now = plat::timeGetTime();
    // Unsigned subtraction gives the right gap even when the millisecond clock wraps between two
    // updates.
    const uint32_t gap = now - lastServerUpdateTime_;
    lastServerUpdateTime_ = now;
    HudService& hud = TheHudService();
    if (hud.HasNetStatsGraph()) {
        // One second fills the bar: a gap of 250 ms gives 250 * 65535 / 1000 = 16383, and anything
        // longer than a second is held at 65535. The product is 64 bits wide because a gap above
        // 65537 ms would overflow 32.
        const uint64_t v = static_cast<uint64_t>(gap) * 65535u / 1000u;
        hud.SetNetGraphBar(kBarUpdateGap, static_cast<uint16_t>(v > 65535u ? 65535u : v));
    }
}

void GameClient::OnUpdateHeader(const uint8_t* data, uint32_t) {
    TakeUpdateHeader(GetU32(data), GetU32(data + 4));
}

// Does the same sequence bookkeeping as TakeUpdateHeader but leaves updateDue_ and the statistics
// bar alone.
void GameClient::OnInitialUpdate(const uint8_t* data, uint32_t) {
    EntityDebugPrint("Client %d: Receiving initial update", ClientId());
    if (!TheServerGame()) TheClientMissionLink().InitialUpdateArriving(ClientId());
    const uint32_t sequence = GetU32(data), acknowledged = GetU32(data + 4);
    if (!IsLinkReliable()) pending_->Acknowledge(acknowledged, nextClientSequence_);
    previousServerSequence_ = lastServerSequence_;
    lastServerSequence_ = sequence;
    lastServerUpdateTime_ = plat::timeGetTime();
    EntityDebugPrint("Client %d ready", ClientId());
    // Opens the gate that OnEntityState and OnEntityUpdateB test. It is set before the reply goes
    // out, so that a state following the reply is not thrown away.
    receiving_ = true;
    lastUpdateGameTime_ = TheEntityApp().GameTime();
    SendMessage(kMsgInitialUpdateReceived, nullptr, 0, nullptr, 0, kSendStream);
}

EntityRecord* GameClient::RecordForHead(uint16_t listIndex, uint16_t serial, uint16_t classId, bool& classMismatch) {
    classMismatch = false;
    EntityRecord* record = main_.At(listIndex);
    // Slot and serial together identify an entity, since slots are reused. Serial 0 matches
    // nothing, so such a head always leads to a fresh record.
    if (record && serial != 0 && record->serial == serial) {
        const int32_t held = record->entity ? record->entity->GetClassId() : 0;
        if (held != classId) {
            // The same serial with another class contradicts what is held. The occupant is kept,
            // and the flag tells the caller that null does not mean a failed creation.
            classMismatch = true;
            return nullptr;
        }
        return record;
    }
    if (listIndex >= EntityList::kSlots) return nullptr;
    // The former occupant must go before the slot is filled again: if slot 40 holds serial 12 and
    // the head says serial 15, entity 12 is removed and 15 is made in its place.
    RemoveAtSlot(listIndex);
    return CreateEntityFromUpdate(listIndex, serial, classId);
}

void GameClient::OnEntityState(const uint8_t* head, const uint8_t* data, uint32_t length) {
    if (!receiving_) return;
    const uint16_t listIndex = GetU16(head), serial = GetU16(head + 2);
    const uint16_t code = GetU16(head + 4), classId = GetU16(head + 6);
    if (listIndex >= EntityList::kSlots) {
        EntityDebugPrint("Client %d: entity state for slot %u refused", ClientId(), listIndex);
        return;
    }
    // A state with class 0 and no block is an entity that no longer exists.
    const bool gone = code == kMsgClientIgnored ||
                      (code == kMsgVariableBlock && length == 2 && GetU16(data) == kBlockEnd) ||
                      (code == kMsgVariableBlock && classId == 0 && length == 0);
    if (gone) {
        EntityRecord* record = main_.At(listIndex);
        // The serial must match, or a late notice about a former occupant would remove the entity
        // that has the slot now.
        if (record && serial != 0 && record->serial == serial) RemoveEntity(*record);
        // Returns even when nothing was removed; going on would create an entity just to report
        // its end.
        return;
    }
    bool mismatch = false;
    EntityRecord* record = RecordForHead(listIndex, serial, classId, mismatch);
    if (mismatch) {
        EntityDebugPrint("Client %d: state for slot %u names class %u, ignored", ClientId(), listIndex, classId);
        return;
    }
    if (!record) return;
    record->ClientHandleMessage(code, data, length, this);
}

void GameClient::OnEntityUpdateB(const uint8_t* data, uint32_t length) {
    EntityUpdateReader reader(data, length, false);
    if (!reader.HasHeader()) return;
    // Taken before the receiving_ test, so acknowledgements and timing move on even while the
    // entries are still ignored.
    TakeUpdateHeader(reader.Header().sequence, reader.Header().lastReceived);
    if (!receiving_) return;
    EntityEntryHead head;
    // The drop state is tested again before each entry, because handling one entry may end the
    // connection.
    while (!IsDropped() && reader.NextEntry(head)) {
        if (reader.IsDeletionEntry()) {
            EntityRecord* record = main_.At(head.listIndex);
            if (record && head.serial != 0 && record->serial == head.serial) RemoveEntity(*record);
            // The two bytes are consumed whether or not a record was removed; otherwise the next
            // head would be read from the wrong place.
            reader.Consume(2);
            continue;
        }
        bool mismatch = false;
        EntityRecord* record = RecordForHead(head.listIndex, head.serial, head.classId, mismatch);
        if (!record) {
            // The length of the entry's variables is unknown: nothing after it can be placed.
            EntityDebugPrint("Client %d: update entry for slot %u (class %u) cannot be placed; rest of update "
                             "dropped",
                             ClientId(), head.listIndex, head.classId);
            break;
        }
        const int32_t used = record->ClientApplyUpdate(reader.Variables(), reader.Remaining(), this);
        // Without a positive length the start of the next entry is unknown, so the rest of the
        // update is given up.
        if (used <= 0) break;
        reader.Consume(static_cast<uint32_t>(used));
    }
}

void GameClient::OnMissionStats(const uint8_t*, const uint8_t* results, uint32_t length) {
    // A block that is too short is refused whole: no results are stored and the mission-over event
    // is not raised.
    if (length < kMissionResultsSize) {
        EntityDebugPrint("Client %d: mission results of %u bytes refused", ClientId(), length);
        return;
    }
    Career* career = TheCareer();
    if (career) {
        uint8_t block[kMissionResultsSize];
        std::memcpy(block, results, sizeof block);
        career->Results().Read(block);
        career->SetResultsReceived(true);
        career->Results().NoteInDebugLog(GetMapName());
        const uint32_t rest = length - static_cast<uint32_t>(kMissionResultsSize);
        const uint8_t* summary = results + kMissionResultsSize;
        // The summary is optional. It is read only outside deathmatch and when its header and the
        // 4-byte count after it are both present.
        if (!IsDeathmatchGame() && rest >= kMissionSummaryHeaderSize + 4) {
            uint8_t headBytes[kMissionSummaryHeaderSize];
            std::memcpy(headBytes, summary, sizeof headBytes);
            MissionSummaryHeader header;
            header.Read(headBytes);
            const uint32_t count = GetU32(summary + kMissionSummaryHeaderSize);
            const uint32_t room = rest - static_cast<uint32_t>(kMissionSummaryHeaderSize + 4);
            // Dividing the room, rather than multiplying the count, keeps a huge count from
            // overflowing past the test. With 250 bytes of room and records of 100, a count of 2
            // passes and 3 is refused. The vector is sized only after this.
            if (count <= room / kObjectiveSummarySize) {
                std::vector<ObjectiveSummary> summaries(count);
                const uint8_t* p = summary + kMissionSummaryHeaderSize + 4;
                for (uint32_t i = 0; i < count; ++i)
                    std::memcpy(summaries[i].bytes, p + i * kObjectiveSummarySize, kObjectiveSummarySize);
                career->SetMissionSummary(header, summaries.data(), static_cast<int32_t>(count));
            } else {
                EntityDebugPrint("Client %d: %u objective summaries do not fit the results", ClientId(), count);
            }
        }
    }
    // Reached also without a career or with a refused summary, so the mission still ends for the
    // application.
    RaiseAppEvent(kEventMissionOver, false);
}

void GameClient::OnMissionStatus(const uint8_t* header, const uint8_t* summaries, uint32_t count, int flag) {
    if (hudRoot_) TheHudService().ShowBriefing(header, summaries, count, flag);
}

void GameClient::OnPromptMessage(const uint8_t* data, uint32_t) {
    GameApp* app = App();
    if (app && app->GetPromptStack()) PostHostPromptCode(app->GetPromptStack(), GetU32(data));
}

float GameClient::OnDialogLine(const uint8_t* data, uint32_t) {
    // The player is resolved from its handle for each line, so one removed meanwhile yields null
    // and a result of 0.
    GameEntity* player = Resolve(dialogPlayer_);
    if (!player) return 0.0f;
    const uint32_t dialogId = GetU32(data);
    const uint32_t senderSlot = GetU32(data + 4);
    const int32_t filter = data[8], play = data[9], group = data[10], team = data[11];
    if (!IsChatForMe(filter, group, static_cast<int32_t>(senderSlot), team)) return 0.0f;
    return player->Enqueue(dialogId, static_cast<uint8_t>(play), senderSlot);
}

void GameClient::OnChat(const uint8_t* header, const uint8_t* text, uint32_t length) {
    if (!hudRoot_) return;
    // The text follows the header in the one payload.
    if (!IsWellFormedChat(header, kChatHeaderSize + length)) {
        EntityDebugPrint("Client %d: a chat line without its ends refused", ClientId());
        return;
    }
    const int32_t group = static_cast<int32_t>(GetU32(header));
    const int32_t senderSlot = static_cast<int32_t>(GetU32(header + 4));
    const int32_t filter = header[8], team = header[12], audience = header[13];
    GameEntity* character = PlayerCharacter();
    // Audience 2 reaches everyone. Audience 1 reaches only characters in view state 3 or 4, any
    // other value only those outside them: with audience 0 and state 3, down is true and the line
    // is dropped. A client without a character counts as state 0.
    if (audience != 2) {
        const int32_t state = character ? character->GetViewState() : 0;
        const bool down = state == 3 || state == 4;
        if (down != (audience == 1)) return;
    }
    if (!IsChatForMe(filter, group, senderSlot, team)) return;
    char line[kLineSize];
    CopyText(line, sizeof line, text, length);
    TheHudService().AddChatLine(line, senderSlot, 0);
    // The speech key fills the header from byte 14 to its end. The extra byte leaves room for a
    // terminator when the field is full.
    char key[kChatHeaderSize - 14 + 1];
    CopyText(key, sizeof key, header + 14, kChatHeaderSize - 14);
    // An empty key or the looked-up "none" text means a line without speech. The chat line is
    // already shown by then, so a missing sender costs only the voice.
    if (key[0] != 0 && std::strcmp(key, LookupString("cc_none_text")) != 0) {
        if (GameEntity* sender = FindCharBySlot(senderSlot)) sender->PlaySpeechLine(key);
    }
}

void GameClient::OnScoreChange(const uint8_t* data, uint32_t length) {
    const auto points = static_cast<int32_t>(GetU32(data));
    const auto senderSlot = static_cast<int32_t>(GetU32(data + 4));
    const auto clientId = static_cast<int32_t>(GetU32(data + 8));
    char key[kLineSize];
    CopyText(key, sizeof key, data + kScoreChangeHeadSize, length - kScoreChangeHeadSize);
    EntityDebugPrint("Client %d: score change %d for character %d, other %d, '%s'", ClientId(), points, senderSlot,
                     clientId, key);
    if (!hudRoot_) return;
    char pointsText[16];
    // A minus sign comes from the number itself, so only the plus is added: 5 becomes "+5", -3
    // stays "-3" and 0 becomes "+0".
    std::snprintf(pointsText, sizeof pointsText, points >= 0 ? "+%d" : "%d", points);
    const char* format = LookupString(key);
    // With a known name the format receives the name first and the points second. With -1 or an
    // unknown client the points are its only argument, so the text behind the key has to suit the
    // case.
    const char* name = clientId != -1 ? ClientPlayerName(clientId) : nullptr;
    char line[kLineSize];
    if (name)
        CheckedFormat(line, sizeof line, format, {name, pointsText});
    else
        CheckedFormat(line, sizeof line, format, {pointsText});
    TheHudService().AddChatLine(line, senderSlot, 0);
}

void GameClient::OnUserNotice(const uint8_t* data, uint32_t) {
    const auto clientId = static_cast<int32_t>(GetU32(data));
    const bool left = GetU32(data + 4) != 0, removed = GetU32(data + 8) != 0;
    // The one number serves both as roster slot and as client id; unless both lookups succeed,
    // nothing is changed.
    GameEntity* character = FindCharBySlot(clientId);
    if (!character || !ClientPlayerName(clientId)) return;
    // Marking and hiding come before the HUD test, so a player who left disappears even while no
    // HUD exists to announce it.
    MarkClientPlayerGone(clientId);
    character->SetCharVisible(false);
    if (!hudRoot_) return;
    // Removal outranks leaving: both flags set give "UserWasKilled", only the first gives
    // "UserHasLeft", neither gives "UserHasDisconnected".
    const char* key = removed ? "UserWasKilled" : left ? "UserHasLeft" : "UserHasDisconnected";
    char line[kLineSize];
    CheckedFormat(line, sizeof line, LookupString(key), {character->GetCharName()});
    TheHudService().AddChatLine(line, kNoSenderSlot, 0);
}

void GameClient::OnLeaveGame() {
    EntityDebugPrint("Client %d: the host removed this player from the game", ClientId());
    // Posted rather than handed over at once, so this handler returns to the message dispatch
    // before the application reacts.
    RaiseAppEvent(kEventBooted, false);
}

void GameClient::OnConnectionLost(const uint8_t*, uint32_t) {
    EntityDebugPrint("Client %d: the connection to the host is lost", ClientId());
    RaiseAppEvent(kEventConnectionLost, false);
}

void GameClient::OnServerGone() {
    // The application gets the same event as for a lost connection and cannot tell the two apart
    // by its code.
    RaiseAppEvent(kEventConnectionLost, false);
}

void GameClient::OnObjectiveRecord(std::unique_ptr<MissionObjective> objective) {
    // The objective is destroyed when this handler returns, so the reference passed to the career
    // is good only for the call. Without a career the record is dropped.
    if (Career* career = TheCareer(); career && objective) career->AddObjectiveRecord(*objective);
}

void GameClient::OnShotTrace(const uint8_t* record, uint32_t count, const uint8_t* extra) {
    // The cast through int16_t restores the sign: the wire value 0xFFF6 becomes -10 and not 65526.
    // Six such values, start then end, fill bytes 0 to 11 of the record.
    auto coordinate = [record](int i) { return static_cast<float>(static_cast<int16_t>(GetU16(record + 2 * i))); };
    const GVector start{coordinate(0), coordinate(1), coordinate(2)};
    const GVector end{coordinate(3), coordinate(4), coordinate(5)};
    ReplayShotTrace(start, end, GetU16(record + 12), record[14], count, extra);
}

void GameClient::RaiseAppEvent(uint32_t code, bool now) {
    GameApp* app = App();
    // Without an application the event is lost; it is not kept for later.
    if (!app) return;
    if (now)
        app->OnAppEvent(code, nullptr, 0);
    else
        app->PostAppEvent(code);
}
