// Lobby events 62 to 81 with any payload reaching the chat room and the game
// room, mixed with what the screens do to them between events (the gate, a
// new room's list, the room to return to, leaving). Records of three bytes
// and a payload: the room, the event or action, the payload's length. A
// member list's members and a join's group come from the payload.
#include <algorithm>

#include "FuzzRooms.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/RoomParent.h"
#include "online/core/ReadBuffer.h"
#include "online/services/RoutingGroupOps.h"
#include "online/services/RoutingRecords.h"

namespace {

using fuzz_rooms::Parent;

QenAPI::SmartPtr<QenAPI::AsyncOp> OperationFor(int32_t type, const uint8_t* p, uint32_t n) {
    const QenAPI::WSStatus status = n >= 1 ? static_cast<int8_t>(p[0]) * 20 : 0;
    QenAPI::SmartPtr<QenAPI::AsyncOp> op;
    if (type == kLobbyJoined) {
        QenAPI::SmartPtr<QenAPI::RoutingJoinGroupOp> join(new QenAPI::RoutingJoinGroupOp);
        join->GroupId = n >= 3 ? static_cast<uint16_t>(p[1] | p[2] << 8) : 0xFFFF;
        op = join;
    } else if (type == kLobbyMemberList) {
        QenAPI::SmartPtr<QenAPI::RoutingGetMembersOfGroupOp> members(new QenAPI::RoutingGetMembersOfGroupOp);
        if (n > 1) {
            QenAPI::ReadBuffer reader(p + 1, n - 1);
            try {
                QenAPI::routing::ReadMemberList(reader, nullptr, members->ContentFlags, members->ListValue,
                                                members->Members);
            } catch (const QenAPI::ReadBufferException&) {
            }
        }
        op = members;
    } else {
        return nullptr;
    }
    op->SetMode(QenAPI::AsyncOp::ModeBlock);
    op->ForceFinish(status);
    return op;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    fuzz_session::Services services;
    SetSessionServices(&services);
    {
        Parent parent;
        for (const char* name : {"Cellar", "Attic"}) {
            auto* entry = new lobby::RoomEntry;
            entry->name = Str(name);
            entry->groupId = 0x4000;
            parent.rooms.Append(entry);
        }
        parent.chat.SetLookupName("cellar");
        parent.game.SetLookupName("Raid");
        size_t at = 0;
        while (at + 3 <= size) {
            lobby::QenRoom& room = data[at] & 1 ? static_cast<lobby::QenRoom&>(parent.game) : parent.chat;
            const uint8_t what = data[at + 1];
            const uint32_t length = std::min<uint32_t>(data[at + 2], static_cast<uint32_t>(size - at - 3));
            const uint8_t* payload = data + at + 3;
            at += 3 + length;
            switch (what) {
            case 240: room.CloseGate(); break;
            case 241: room.OpenGate(); break;
            case 242: room.SetFreshList(true); break;
            case 243: parent.chat.SwitchToPendingRoom(); break;
            case 244: parent.chat.SavePendingRoom(); break;
            case 245: room.Disconnect(); break;
            case 246: room.SetGameSession(length & 1); break;
            case 247: room.SetHostClientId(length); break;
            case 248: room.SetEventLimit(room.EventCounter() + length % 4); break;
            default: {
                const int32_t type = 62 + what % 20;
                LobbyPayload().Raw(payload, length).Post(*room.Queue(), type, OperationFor(type, payload, length));
                room.Pump();
            }
            }
        }
    }
    SetSessionServices(nullptr);
    return 0;
}
