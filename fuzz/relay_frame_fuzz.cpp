// Relayed game frames from other members of a game group: each record of the
// input (a u16 length, then that many bytes) is one event 77 as the routing
// connection posts it, the routing sender's id and then the frame, queued on
// the game room; an odd first byte of a record has the room read its queue
// and the game take what the room holds, as a socket's poll does.
#include <algorithm>

#include "FuzzRooms.h"
#include "game/entity/NetInbox.h"
#include "net/lobby/LobbyCompletions.h"

namespace {

class Reader : public MessageTarget {
public:
    void OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* payload, uint32_t length,
                      uintptr_t connection, uint32_t) override {
        sum += type + static_cast<uint32_t>(connection);
        for (uint32_t i = 0; i < length; ++i)
            sum += payload[i];
    }
    uint32_t sum = 0;
};

void Take(fuzz_rooms::Parent& parent, Reader& reader) {
    parent.game.Pump();
    NetInbox inbox(reader);
    parent.game.MoveReceivedTo(inbox);
    inbox.Dispatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    fuzz_session::Services services;
    SetSessionServices(&services);
    {
        fuzz_rooms::Parent parent;
        parent.game.OpenGate();
        Reader reader;
        size_t at = 0;
        while (at + 2 <= size) {
            const size_t length = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
            const uint8_t* record = data + at + 2;
            at += 2 + length;
            LobbyPayload payload;
            payload.Raw(record, static_cast<uint32_t>(length));
            payload.Post(*parent.game.Queue(), kLobbyPeerData);
            if (length > 0 && (record[0] & 1)) Take(parent, reader);
        }
        Take(parent, reader);
    }
    SetSessionServices(nullptr);
    return 0;
}
