// The rooms' game list from events 74 to 78 with any payload, mixed with what
// the screens and the game setup do between events: a browser attached,
// detached or gone, a listing looked up, withdrawn, made or republished.
// Records of two bytes and a payload: the room and the action, the payload's
// length. A "listing" action lays its payload over a well-formed listing, so
// that the handler gets past the size and count checks.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FuzzRooms.h"
#include "game/entity/NetInbox.h"
#include "net/lobby/GameListScreen.h"
#include "net/lobby/LobbyCompletions.h"

namespace {

constexpr const char* kDefinition = "a b c:1 2 3:4 5 6:2:2:status,20,x;name,80;ping,40";

// A well-formed listing with the payload laid over it from an offset the payload's first byte chooses.
std::vector<uint8_t> Listing(const uint8_t* p, uint32_t n) {
    const uint32_t mods = n ? p[0] & 3 : 0, players = n ? (p[0] >> 2) & 3 : 1;
    std::vector<uint8_t> data(lobby::kListingRecordSize + lobby::kListingDownloadSize + mods * lobby::kListingModSize +
                                  players * lobby::kListingPlayerSize,
                              0x41);
    data[0] = lobby::kListingVersion;
    data[1] = 0;
    for (uint32_t at : {210u, 214u, 218u})
        std::fill_n(data.begin() + at, 4, 0);
    data[210] = 1;
    data[214] = static_cast<uint8_t>(mods);
    data[218] = static_cast<uint8_t>(players);
    if (n > 1) {
        const size_t at = (p[0] * 7u) % data.size();
        std::copy_n(p + 1, std::min<size_t>(n - 1, data.size() - at), data.begin() + at);
    }
    return data;
}

std::string Name(const uint8_t* p, uint32_t n) {
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(std::find(p, p + n, 0) - p));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    fuzz_session::Services services;
    SetSessionServices(&services);
    {
        fuzz_rooms::Parent parent;
        auto* entry = new lobby::RoomEntry;
        entry->name = Str("Cellar");
        entry->groupId = 0x4000;
        parent.rooms.Append(entry);
        parent.chat.SetLookupName("cellar");
        std::unique_ptr<GameListScreen> browser;
        MessageTarget sink;
        size_t at = 0;
        while (at + 2 <= size) {
            lobby::QenRoom& room = data[at] & 1 ? static_cast<lobby::QenRoom&>(parent.game) : parent.chat;
            const uint8_t action = data[at] >> 1;
            const uint32_t length = std::min<uint32_t>(data[at + 1], static_cast<uint32_t>(size - at - 2));
            const uint8_t* payload = data + at + 2;
            at += 2 + length;
            const std::string name = Name(payload, length);
            switch (action % 12) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                LobbyPayload().Raw(payload, length).Post(*room.Queue(), kLobbyObjectCreated + action % 12);
                room.Pump();
                break;
            case 5: {
                const std::vector<uint8_t> listing = Listing(payload, length);
                LobbyPayload()
                    .Raw(listing.data(), static_cast<uint32_t>(listing.size()))
                    .Post(*room.Queue(), action & 0x40 ? kLobbyObjectModified : kLobbyObjectCreated);
                room.Pump();
                break;
            }
            case 6:
                if (!browser) browser = std::make_unique<GameListScreen>(kDefinition, nullptr);
                room.AttachGameBrowser(browser.get());
                break;
            case 7:
                // A browser that goes while attached must not be fed again.
                if (action & 0x40)
                    browser.reset();
                else
                    room.AttachGameBrowser(nullptr);
                break;
            case 8: {
                int32_t index = -1;
                if (const lobby::RoomGame* game = room.FindGame(name.c_str(), &index))
                    if (room.GameAt(index) != game) __builtin_trap();
                break;
            }
            case 9:
                room.DeleteGameInfo(name.c_str());
                break;
            case 10: {
                uint8_t record[lobby::kListingRecordSize] = {};
                std::copy_n(payload, std::min<uint32_t>(length, sizeof record), record);
                room.PublishGameInfo(record, name.c_str());
                room.CreateGameInfo(name.c_str(), name.c_str(), name.c_str(), 1, 0, 5, name.c_str(), "", 3);
                break;
            }
            default: {
                room.SubscribeGameList();
                NetInbox inbox(sink);
                room.MoveReceivedTo(inbox);
                break;
            }
            }
        }
    }
    SetSessionServices(nullptr);
    return 0;
}
