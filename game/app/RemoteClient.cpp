/*
 * Runs the server's side of one client's link: it settles the direct connection at the join, sends
 * the entity state first whole and then as changes, and filters what the client sends back before
 * it reaches an entity. Control begins in OnJoinRequest, which either starts the client at once or
 * offers a direct link and waits for OnDirectLinkUp or OnNoDirectLink; these paths meet in
 * OnClientStarted. nextSequence_ ties the parts together: it is 0 until the initial update goes
 * out as number 1, and SendUpdate counts on from 2. Changes wait in pending_ between SendUpdate
 * and OnAcknowledge.
 */
#include "game/app/RemoteClient.h"

#include <algorithm>
#include <cstring>

#include "engine/EngineUtils.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/app/ServerCareer.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/EntityUpdateReader.h"
#include "game/entity/GameEntity.h"
#include "game/entity/GameError.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/ReceiveLink.h"
#include "game/entity/SharedTickPack.h"
#include "game/entity/TcpClientTransport.h"
#include "game/entity/TransportComposites.h"
#include "game/entity/UpdateStream.h"
#include "game/entity/WireBytes.h"
#include "platform/clock.h"

namespace {

// Three 32-bit words: the client's own sequence at byte 0, the last server update it received at 4
// and the one received before that at 8.
constexpr uint32_t kAcknowledgeSize = 12;
constexpr int kHostNameSize = 256;

// A client id with a dirty bit of its own in every variable.
bool IsDestination(int32_t clientId) {
    // Ids 0 to 11 pass. SendUpdate relies on this before it uses the id as a shift count on the
    // shared pack's destination mask.
    return clientId >= 0 && clientId < 12;
}

// Returns nothing, so that a void handler can report and leave in one return statement.
void IgnoreRepeat(int32_t clientId, const char* what) {
    EntityDebugPrint("Server: Client %d repeated its %s; ignored", clientId, what);
}

// A refused request, naming the entity by the index the client gave when no entity answers it.
void Refuse(int32_t clientId, uint16_t listIndex, const EntityRecord* record, uint32_t code, const char* what) {
    RefuseClientRequest(clientId, listIndex, record ? record->name : "", code, what);
}

// The record of the head's handle when it names a live entity of that class; null (and stop) otherwise.
// Whether the client may write it is the variables' own question (ApplyClientVariables).
EntityRecord* ClientRecord(GameServer& server, int32_t clientId, uint16_t listIndex, uint16_t serial,
                           uint16_t classId, bool& stop) {
    // Set first so that each early return below leaves it true; it is cleared once the index,
    // serial and class have passed.
    stop = true;
    if (listIndex >= EntityList::kSlots) {
        Refuse(clientId, listIndex, nullptr, kMsgVariableBlock, "entity index out of range");
        return nullptr;
    }
    EntityRecord* record = server.MainList().At(listIndex);
    // Serial 0 is refused outright, even if the slot's own serial were 0. A different serial means
    // the client speaks of an entity that no longer holds this slot.
    if (!record || serial == 0 || record->serial != serial || record->deleted || !record->entity) {
        Refuse(clientId, listIndex, nullptr, kMsgVariableBlock, "no such entity");
        return nullptr;
    }
    // The variable indices that follow are positions in this entity's own table, so a block meant
    // for another class would be read against the wrong variables.
    if (record->entity->GetClassId() != classId) {
        Refuse(clientId, listIndex, record, kMsgVariableBlock, "wrong entity class");
        return nullptr;
    }
    stop = false;
    return record;
}

// The target that a control record names (index and check number at bytes 27 and 29).
constexpr uint32_t kControlTargetIndex = 27;
constexpr uint32_t kControlTargetMagic = 29;
// A 32-bit word at bytes 12 to 15; the use bits below are tested in it and cleared from it.
constexpr uint32_t kControlActions = 12;
constexpr uint32_t kUseBits = 0x20000 | 0x40000;

} // namespace

// The character may be null, as SendMessage allows for. The player record is read here but not
// kept; FindPlayer looks it up again when it is needed.
RemoteClient::RemoteClient(GameServer& server, PlayerInfo& player, GameEntity* character, NetTransport* serverTransport)
    : server_(server), character_(character), pending_(std::make_unique<EntityUpdateList>()) {
    playerName_.Assign(player.name.Text());
    rosterSlot_ = player.slot;
    isLocal_ = player.local != 0;
    clientAddress_ = static_cast<uint32_t>(player.playerId);
    // Without a server transport the interval is 0, so that SendUpdate sends on each call until it
    // works out a new interval after its first send.
    updateInterval_ = isLocal_ ? kLocalUpdateInterval : (serverTransport ? serverTransport->GetUpdateInterval() : 0);
    Connect(player.clientId, player.transports[2].get(), serverTransport);
    SetDirectReceiveTransport(player.transports[3].get());
    SetDirectTransport(player.transports[1].get());
    // The client id is this link's from here on: a local player speaks only
    // from this process, any other only from its machine's address.
    // Over the relay a member's connection address is its routing id.
    const uint32_t origin = isLocal_ ? kLocalOriginAddress : IsLanGame() ? clientAddress_ : player.routingId;
    BindSender(player.clientId, origin, 0);
}

RemoteClient::~RemoteClient() {
    pending_.reset();
}

// May return null once the setup no longer knows the client id, so callers test the result.
PlayerInfo* RemoteClient::FindPlayer() const {
    return server_.Host().Setup().FindPlayerByClientId(ClientId());
}

// The direct transport decides when there is one, otherwise the sending one; with neither the link
// counts as unreliable. SendUpdate and OnAcknowledge must agree on this answer, since it settles
// whether changes are kept for an acknowledgement.
bool RemoteClient::IsReliableLink() const {
    NetTransport* link = DirectTransport() ? DirectTransport() : SendTransport();
    return link && link->IsReliable();
}

// An unchanged state is not reported again. A local player's state is stored but not passed on to
// the loading display.
void RemoteClient::SetLinkState(int32_t state) {
    if (state == linkState_) return;
    linkState_ = state;
    if (isLocal_) return;
    if (LoadingStateSink* sink = TheLoadingStateSink()) sink->SetClientLoadingState(ClientId(), state, 1);
}

int RemoteClient::SendMessage(int32_t type, const void* data, uint32_t length, const void* second,
                              uint32_t secondLength, int mode) {
    // Limits shot traces by time. With an interval of 100 ms and the last trace at 1000, one at
    // 1060 is dropped and returns 0, while one at 1100 goes out. A dropped trace leaves
    // lastShotTraceTime_ alone, so a steady burst cannot push the next one back for ever. Without
    // a character the interval is 0 and nothing is held back.
    if (type == kMsgShotTrace && !isLocal_ && !IsLanGame()) {
        const uint32_t now = plat::timeGetTime();
        const int32_t interval = character_ ? character_->GetShotTraceInterval() : 0;
        const bool future = static_cast<int32_t>(lastShotTraceTime_ - now) > 0;
        if (interval > 0 && now - lastShotTraceTime_ < static_cast<uint32_t>(interval) && !future) return 0;
        lastShotTraceTime_ = now;
    }
    return NetPeer::SendMessage(ClientId(), kServerPeerId, type, data, length, second, secondLength, mode);
}

// Says no until OnClientReady has run, so a machine that is still loading is not timed out.
bool RemoteClient::HasFallenSilent() {
    if (isLocal_ || !ready_) return false;
    // The unsigned difference stays right when the millisecond clock wraps to 0.
    const uint32_t silent = plat::timeGetTime() - LastReceiveTime();
    if (silent < kLinkTimeoutMs) return false;
    if (!silenceReported_) EntityDebugPrint("Server: Client %d silent for %u s; dropped", ClientId(), silent / 1000);
    silenceReported_ = true;
    return true;
}

void RemoteClient::SendPing() {
    uint8_t payload[8];
    PutU32(payload, plat::timeGetTime());
    PutU32(payload + 4, Ping());
    SendMessage(kMsgPing, payload, sizeof payload, nullptr, 0, kSendDatagram);
}

// Must not run before OnClientStarted: the increment below would take nextSequence_ from 0 to 1,
// InitialUpdateSent would then be true and the start would be ignored as a repeat.
void RemoteClient::SendUpdate(const SharedTickPack* shared) {
    const bool destination = IsDestination(ClientId());
    // A tick's pack serves the links it was built for; others pack for themselves.
    const bool useShared =
        destination && shared && shared->Built() && (shared->Destinations() >> ClientId() & 1) != 0;
    // Packs ahead of the interval test, so changes made between two sends are gathered in pending_
    // and not lost.
    if (destination && !useShared) server_.ChangedList().PackForClient(nextSequence_, ClientId(), *pending_);
    const uint32_t now = plat::timeGetTime();
    // With an interval of 50 and the last send at 1000, a call at 1030 stops here and one at 1050
    // sends. The shared pack belongs to this tick, so its changes are taken into pending_ before
    // leaving; the other links have packed theirs already.
    if (now - lastUpdateTime_ < updateInterval_) {
        if (useShared) pending_->TakeShared(*shared, ClientId(), nextSequence_);
        return;
    }
    lastUpdateTime_ = now;
    const bool reliable = IsReliableLink();
    EntityUpdateBuffer buffer(nextSequence_, lastClientSequence_, 0, false, true);
    if (useShared) {
        buffer.Reserve(shared->Size());
        pending_->WriteShared(*shared, ClientId(), nextSequence_, buffer, server_.MainList(), reliable);
    } else {
        pending_->WriteChanges(nextSequence_, buffer, server_.MainList());
    }
    // The buffer was built with the number before this step, and the next changes are filed under
    // the new one.
    ++nextSequence_;
    SendEntityUpdateOnce(ClientId(), kServerPeerId, buffer);
    // A reliable link delivers what was sent, so nothing waits for an acknowledgement;
    // OnAcknowledge accordingly leaves pending_ alone on such a link.
    if (reliable) pending_->Clear();
    pending_->DropUnreliable();
    if (!isLocal_) {
        const uint32_t interval = ReceiveTransport() ? ReceiveTransport()->GetUpdateInterval() : 0;
        // Slows down for distant clients: with a transport interval of 50, a ping of 200 gives
        // 100, while a ping of 60 stays at 50 because half of it is less.
        updateInterval_ = Ping() < 2 ? interval : std::max(interval, Ping() / 2);
    }
}

// Does nothing unless a direct transport is already set, as OnJoinRequest does before it sends the
// offer.
void RemoteClient::AdoptDirectSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t gamePort) {
    NetTransport* direct = DirectTransport();
    if (!direct) return;
    direct->SetSocket(socket, address, port, gamePort);
    direct->SetOpen(1);
    // Online the constructor bound the sender to its routing id, but messages on this connection
    // come from the machine's own address, which has to be accepted as well.
    if (!IsLanGame()) AcceptDirectOrigin(address);
    if (PlayerInfo* player = FindPlayer()) player->SetDirectTransport(direct);
}

void RemoteClient::SetDirectPort(uint16_t port) {
    if (NetTransport* direct = DirectTransport()) direct->SetRemotePort(port);
}

// The join handshake.

void RemoteClient::OnJoinRequest() {
    // joined_ is set before the work starts, so a second request cannot open another direct link.
    if (joined_) return IgnoreRepeat(ClientId(), "join");
    joined_ = true;
    SetLinkState(kLinkJoined);
    PlayerInfo* player = FindPlayer();
    // No direct link is tried if the server offers none, the player is local, an attempt was made
    // before or the player's record is gone. The mark is kept by the server and not by this
    // object, so it outlasts this link. The initial update then goes out at once.
    if (!server_.DirectLinks() || isLocal_ || server_.DirectLinkTried(ClientId()) || !player) {
        server_.MarkDirectLinkTried(ClientId());
        noDirectLink_ = true;
        SetLinkState(kLinkNoDirectTried);
        OnClientStarted(nullptr, 0);
        return;
    }
    char hostName[kHostNameSize];
    if (!GetLocalHostName(hostName, sizeof hostName)) {
        GameError("Cannot get computer name");
        return;
    }
    uint32_t first = 0, second = 0;
    ResolveHostName(hostName, &first, &second);
    server_.MarkDirectLinkTried(ClientId());
    auto direct = TransportRef<ClientTransport>::Adopt(new ClientTransport);
    // The order used online; a LAN game overwrites both entries below with the host's lobby
    // address and the first resolved one.
    uint32_t offered[2] = {second, first};
    if (IsLanGame()) {
        const uint16_t port = TheNetSetup().GamePort();
        bool open = direct->Open(clientAddress_, port, kDirectLinkTimeoutSeconds) != 0;
        const auto otherAddress = static_cast<uint32_t>(player->secondAddress);
        // The second address is worth a try only if it is set and differs from the one that just
        // failed. The attempt uses a fresh transport, not the one whose opening failed.
        if (!open && otherAddress != 0 && otherAddress != clientAddress_) {
            direct = TransportRef<ClientTransport>::Adopt(new ClientTransport);
            open = direct->Open(otherAddress, port, kDirectLinkTimeoutSeconds) != 0;
            if (open) {
                // From here on the client speaks from the other address, so the link, the player's
                // record and the sender binding change together; with the old binding its messages
                // would not match the expected origin.
                clientAddress_ = otherAddress;
                player->playerId = static_cast<int32_t>(otherAddress);
                BindSender(ClientId(), clientAddress_, 0);
            }
        }
        // Neither address answered: the client is started over the ordinary link without waiting
        // for a reply.
        if (!open) {
            SetLinkState(kLinkNoDirect);
            OnClientStarted(nullptr, 0);
            noDirectLink_ = true;
            return;
        }
        // The lobby's entry of this machine is the host's address as the clients know it.
        offered[0] = server_.Host().Setup().hostAddress;
        offered[1] = first;
    }
    // Online the client's connection carries every message of the link both ways: the client reads no
    // datagrams of it, and its datagram port lies behind whatever it crosses.
    TransportRef<NetTransport> link = IsLanGame() ? TransportRef<NetTransport>(direct.get())
                                                  : TransportRef<NetTransport>::Adopt(new TcpClientTransport);
    // The player's record receives the same two transports as this link, so that both name the
    // same connection.
    SetDirectReceiveTransport(server_.SecondTransport());
    player->SetTransportC(server_.SecondTransport());
    SetDirectTransport(link.get());
    player->SetDirectTransport(link.get());
    SetLinkState(kLinkDirectOffered);
    uint8_t payload[8];
    // The addresses stay in network order.
    std::memcpy(payload, &offered[0], 4);
    std::memcpy(payload + 4, &offered[1], 4);
    // The initial update waits for the reply: OnDirectLinkUp and OnNoDirectLink both call
    // OnClientStarted.
    SendMessage(kMsgDirectLinkOffer, payload, sizeof payload, nullptr, 0, kSendStream);
}

void RemoteClient::OnDirectLinkUp() {
    if (InitialUpdateSent()) return IgnoreRepeat(ClientId(), "direct link answer");
    SetLinkState(kLinkDirectUp);
    EntityDebugPrint("Server: Client %d speaks on its direct link", ClientId());
    OnClientStarted(nullptr, 0);
}

void RemoteClient::OnNoDirectLink() {
    if (InitialUpdateSent()) return IgnoreRepeat(ClientId(), "direct link answer");
    noDirectLink_ = true;
    SetLinkState(kLinkNoDirect);
    EntityDebugPrint("Server: Client %d has no direct link", ClientId());
    // Cleared before the start, so that IsReliableLink judges the sending transport again.
    SetDirectTransport(nullptr);
    OnClientStarted(nullptr, 0);
}

// The initial update and what the client answers.

void RemoteClient::OnClientStarted(const uint8_t*, uint32_t) {
    // Sends the whole entity state as one stream, a begin marker, the entities and an end marker,
    // so that the client can tell where it is complete. The arguments are not used, which lets the
    // join paths pass null and 0.
    if (InitialUpdateSent()) return IgnoreRepeat(ClientId(), "start");
    EntityDebugPrint("Server: Client %d started", ClientId());
    EntityList& changed = server_.ChangedList();
    changed.CheckAllChanged();
    uint8_t marker[8];
    // The initial update is number 1, the same number that the pack and the write below are given.
    PutU32(marker, 1);
    PutU32(marker + 4, lastClientSequence_);
    UpdateStream stream;
    stream.AddRecord(kMsgInitialUpdateBegin, marker, sizeof marker, nullptr, 0, kSendStream);
    if (IsDestination(ClientId())) changed.PackForClient(1, ClientId(), *pending_);
    pending_->WriteAll(1, stream, server_.MainList());
    // The stream carried the full state, so nothing packed for it needs to be sent again as a
    // change.
    pending_->Clear();
    stream.AddRecord(kMsgInitialUpdateEnd, marker, sizeof marker, nullptr, 0, kSendStream);
    SendStream(ClientId(), kServerPeerId, stream);
    // Number 1 is spent. Being nonzero, this also makes InitialUpdateSent true, which turns away
    // later starts and direct-link answers.
    nextSequence_ = 2;
}

void RemoteClient::OnInitialUpdateReceived(const uint8_t*, uint32_t) {
    initialUpdateReceived_ = true;
}

// From now on HasFallenSilent applies the time-out to a remote client.
void RemoteClient::OnClientReady() {
    ready_ = true;
    SetLinkState(kLinkReady);
}

// The data must hold kAcknowledgeSize bytes. The older of the two received updates is acknowledged
// first, then the newer.
void RemoteClient::OnAcknowledge(const uint8_t* data, uint32_t) {
    if (!IsReliableLink()) {
        pending_->Acknowledge(GetU32(data + 8), nextSequence_);
        pending_->Acknowledge(GetU32(data + 4), nextSequence_);
    }
    // Goes back to the client in the next update's buffer.
    lastClientSequence_ = GetU32(data);
}

// What the client may change.

uint32_t RemoteClient::ApplyClientVariables(EntityRecord& record, const uint8_t* data, uint32_t length, bool& stop) {
    // Reads pairs of a 16-bit index and a value until the end marker. An index with a 4-byte value
    // and then the marker gives 2 + 4 + 2 = 8 bytes consumed. A block that is cut short returns
    // the full length without setting stop, which leaves the caller nothing more to read.
    const NetVarList& vars = record.variables;
    const auto count = static_cast<uint32_t>(vars.Count());
    // Another's entity takes only the requests it judges itself.
    const bool controlled = record.entity && record.entity->AcceptsClientWrites(ClientId());
    uint32_t position = 0;
    while (position < length) {
        if (length - position < 2) return length;
        const uint16_t index = GetU16(data + position);
        position += 2;
        // Tested before the range check, so that the marker is not taken for an unknown variable.
        if (index == kBlockEnd) return position;
        if (index >= count) {
            ReportReceiveFault(this, kOutOfSyncText);
            stop = true;
            return length;
        }
        NetVar* var = vars.At(index);
        // Past a refused variable nothing can be placed: its length is the variable's own.
        if (var->Mode() != kModeClientToServer) {
            char what[96];
            std::snprintf(what, sizeof what, "field %u of '%s' is not the client's", index,
                          record.entity ? record.entity->GetClassName() : "");
            Refuse(ClientId(), record.listIndex, &record, kMsgVariableBlock, what);
            stop = true;
            return length;
        }
        // Both refusals come before Unpack, so a refused value is never written. Variables
        // unpacked earlier in the same block keep their new values.
        if (!controlled && !(record.entity && record.entity->IsClientRequestVariable(*var))) {
            Refuse(ClientId(), record.listIndex, &record, kMsgVariableBlock, "an entity the client does not control");
            stop = true;
            return length;
        }
        const uint32_t used = var->Unpack(data + position, length - position);
        // Zero bytes used is proper for a variable that has no value on the wire; for others it
        // means that the value could not be read from what remains.
        if (used == 0 && var->HasWireValue()) return length;
        // The entity checks the write after the unpack, when the variable already holds the
        // client's value.
        if (record.entity) record.entity->CheckClientWrite(ClientId(), *var);
        position += used;
    }
    return position;
}

void RemoteClient::OnClientEntityUpdate(const uint8_t* data, uint32_t length) {
    EntityUpdateReader reader(data, length, true);
    if (!reader.HasHeader()) return;
    // The update's header is laid out like an acknowledgement message, so both go through
    // OnAcknowledge. This happens before the entries are read, so a refused entry does not undo
    // it.
    uint8_t acknowledge[kAcknowledgeSize];
    PutU32(acknowledge, reader.Header().sequence);
    PutU32(acknowledge + 4, reader.Header().lastReceived);
    PutU32(acknowledge + 8, reader.Header().receivedBefore);
    OnAcknowledge(acknowledge, sizeof acknowledge);
    EntityEntryHead head;
    while (reader.NextEntry(head)) {
        if (reader.IsDeletionEntry()) {
            // A client deletes nothing on the server.
            reader.Consume(2);
            continue;
        }
        bool stop = false;
        EntityRecord* record = ClientRecord(server_, ClientId(), head.listIndex, head.serial, head.classId, stop);
        // Without the record the length of its variables is unknown, so the next entry cannot be
        // found.
        if (!record) break;
        // The reference holds the record while the entity's own code runs on the client's values.
        record->AddRef();
        const uint32_t used = ApplyClientVariables(*record, reader.Variables(), reader.Remaining(), stop);
        record->Release();
        // A fault reported while applying may have dropped the link, in which case the remaining
        // entries are left unread.
        if (stop || IsDropped()) break;
        reader.Consume(used);
    }
}

// The head holds the index at byte 0, the serial at 2, the message code at 4 and, for a variable
// block, the class id at 6.
void RemoteClient::OnEntityState(const uint8_t* head, const uint8_t* data, uint32_t length) {
    const uint16_t listIndex = GetU16(head);
    const uint16_t serial = GetU16(head + 2);
    const uint16_t code = GetU16(head + 4);
    if (listIndex >= EntityList::kSlots) return Refuse(ClientId(), listIndex, nullptr, code, "entity index out of range");
    EntityRecord* record = server_.MainList().At(listIndex);
    if (!record || serial == 0 || record->serial != serial || record->deleted || !record->entity)
        return Refuse(ClientId(), listIndex, nullptr, code, "no such entity");
    // A client's game sends blocks and, with the host's consent, command texts; never an event of a state
    // table, a timer's code or a delayed message, which would act for any entity in any state.
    if (!EntityRecord::IsClientMessage(code, ClientId()))
        return Refuse(ClientId(), listIndex, record, code, "not a message a client sends");
    if (code == kMsgVariableBlock) {
        bool stop = false;
        // Repeats the lookup for the sake of the class check, which the tests above do not make.
        if (ClientRecord(server_, ClientId(), listIndex, serial, GetU16(head + 6), stop))
            ApplyClientVariables(*record, data, length, stop);
        return;
    }
    record->AddRef();
    record->HandleClientMessage(code, data, length, this, ClientId());
    record->Release();
}

// Edits the control record in place and returns false only when a use was refused; in that case
// too the rest of the record remains fit to apply.
bool RemoteClient::TargetWithinReach(GameEntity& character, uint8_t* control) {
    EntityHandle target;
    target.Set(static_cast<int16_t>(GetU16(control + kControlTargetIndex)), GetU16(control + kControlTargetMagic));
    // A check number of 0 means that no target is named.
    if (target.magic == 0) return true;
    EntityRecord* record = target.ResolveRecord(&server_.MainList());
    // A handle that names nothing acts on nothing.
    if (!record || record->deleted || !record->entity) return true;
    float distance = 0.0f;
    if (character.IsWithinUseReach(*record->entity, distance)) return true;
    const uint32_t actions = GetU32(control + kControlActions);
    if (!(actions & kUseBits)) {
        // The HUD keeps its last target while the player walks away; a record that asks no use does not
        // replace a target the server has, so that no later record's use can act on this one.
        int16_t slot = 0;
        uint16_t magic = 0;
        character.GetUseTarget(slot, magic);
        // Writes the server's present target over the one the client named, so applying the record
        // leaves that target as it was.
        PutU16(control + kControlTargetIndex, static_cast<uint16_t>(slot));
        PutU16(control + kControlTargetMagic, magic);
        return true;
    }
    // A use that does not depend on reach may act on a distant target, so the record passes
    // unchanged.
    if (!character.UseActsAtReach(*record->entity, actions)) return true;
    char what[96];
    std::snprintf(what, sizeof what, "use target %d is %.0f units from the view, out of reach", target.slot, distance);
    Refuse(ClientId(), character.Record() ? character.Record()->listIndex : kNoListIndex, character.Record(),
           kMsgPlayerControl, what);
    // The rest of the record stands; the use it asks for does not.
    PutU32(control + kControlActions, actions & ~kUseBits);
    PutU16(control + kControlTargetIndex, 0);
    PutU16(control + kControlTargetMagic, 0);
    return false;
}

void RemoteClient::OnPlayerControl(const uint8_t* data, int32_t sender) {
    if (sender != ClientId()) return;
    EntityList& list = server_.MainList();
    // Finds the character by its controlling id in the entity list, not through character_, and
    // stops at the first match.
    for (int32_t i = 0; i < list.Count(); ++i) {
        EntityRecord* record = list.At(i);
        GameEntity* entity = record && !record->deleted ? record->entity : nullptr;
        if (entity && entity->IsCharacter() && entity->GetControllingID() == sender) {
            // Works on a copy, because TargetWithinReach may rewrite the target and the actions
            // while the message itself is constant. The data must hold kPlayerStateSize bytes.
            uint8_t control[kPlayerStateSize];
            std::memcpy(control, data, sizeof control);
            // The result is not needed: a refused use has already been taken out of the copy, and
            // the movement in it should still count.
            TargetWithinReach(*entity, control);
            entity->ApplyClientUpdate(control);
            return;
        }
    }
}

void RemoteClient::OnConsoleCommand(const uint8_t* data, uint32_t length) {
    char text[kConsoleTextSize];
    // Longer texts are cut to 299 characters, which leaves room for the terminator.
    const uint32_t n = std::min<uint32_t>(length, kConsoleTextSize - 1);
    if (n > 0) std::memcpy(text, data, n);
    text[n] = '\0';
    EntityDebugPrint("Server: Forwarding console command 'entity %s'", text);
    if (!MayRunClientEntityCommand(ClientId())) {
        char line[96];
        std::snprintf(line, sizeof line, "Server: client %d may not run entity commands", ClientId());
        TheEntityApp().ConsoleText(line);
        return;
    }
    // Splits at the first blank: "&Door open" gives the name "&Door" and the command "open".
    // Without a blank the command is empty.
    char* blank = std::strchr(text, ' ');
    const char* command = "";
    if (blank) {
        *blank = '\0';
        command = SkipSpaces(blank + 1);
    }
    const char* name = text;
    // A leading & addresses entities by class name, otherwise the record's name is compared; both
    // ignore case.
    const bool byClass = name[0] == '&';
    bool matched = false;
    EntityList& list = server_.MainList();
    // Goes on after a match, so one command reaches several entities of the same name or class.
    // The count is read again on each pass, as a command may change the list.
    for (int32_t i = 0; i < list.Count(); ++i) {
        EntityRecord* record = list.At(i);
        if (!record || !record->entity) continue;
        const char* other = byClass ? record->entity->GetClassName() : record->name;
        if (!StrEqualNoCase(byClass ? name + 1 : name, other)) continue;
        matched = true;
        record->AddRef();
        if (!record->entity->RunCommandText(command, nullptr))
            EntityDebugPrint("Server: '%s' does not recognize '%s'", name, command);
        record->Release();
    }
    if (!matched) EntityDebugPrint("Server: 'Entity %s' not found", name);
}

void RemoteClient::OnStatsRequest(const uint8_t*, uint32_t) {
    const ServerMissionSummary summary = BuildServerMissionSummary(server_.Host().GetCareer());
    uint8_t head[kMissionSummarySize];
    std::memcpy(head, summary.header, kMissionSummaryHeaderSize);
    // The 16-bit objective count directly follows the header, and the objectives themselves travel
    // as the second part of the message.
    PutU16(head + kMissionSummaryHeaderSize, static_cast<uint16_t>(summary.Count()));
    SendMessage(kMsgMissionStatus, head, sizeof head, summary.objectives.data(),
                static_cast<uint32_t>(summary.objectives.size()), kSendStream);
}

float RemoteClient::OnDialogLine(const uint8_t* data, uint32_t length) {
    server_.RelayFromClient(kMsgDialogLine, ClientId(), data, length);
    return 0.0f;
}

void RemoteClient::OnChat(const uint8_t* head, const uint8_t*, uint32_t textLength) {
    // Only the head's address is passed with the combined length, so the text must lie directly
    // behind the head in memory.
    server_.RelayFromClient(kMsgChat, ClientId(), head, kChatHeaderSize + textLength);
}
