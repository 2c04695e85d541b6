// The lobby client's handler of the service directory (event 62) and of the
// room directory (event 65) over directory entities made from the input:
// each entity's kind, name, address and data objects ("_G", "_D", the
// version keys or other types) with arbitrary data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/RoomList.h"
#include "online/services/GetDirOp.h"
#include "platform/platform.h"

using namespace QenAPI;

namespace {

// A cursor over the input that never passes its end: Byte gives 0 once the input is used up and
// Bytes returns what is left, so callers need no length checks. Since at_ stays at or below size_,
// the subtraction in Bytes cannot wrap.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Bytes(size_t n) {
        n = std::min(n, size_ - at_);
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

const char* const kTypes[] = {"_G", "_D", "VESK3-1-ValidVersions", "VESK3-1-PatchUrl", "VESK3-1-PatchFilename",
                              "VESK3-1-MOTD", "other"};

// Bits of the first byte choose the type, the name and an address of 6 or 3 bytes. For example, 5
// (bits 0 and 2) gives a directory named "Settings" with a 6-byte address.
SmartPtr<DirEntity> Entity(Input& in) {
    SmartPtr<DirEntity> e(new DirEntity);
    const uint8_t kind = in.Byte();
    e->Type = (kind & 1) ? DirEntity::kDirectory : DirEntity::kService;
    e->Name = (kind & 2) ? u"MorixRoutingServerG2" : u"Settings";
    const std::string address = in.Bytes(kind & 4 ? 6 : 3);
    e->NetAddress = new ByteBuffer(address.data(), static_cast<uint32_t>(address.size()), false);
    // At most three objects, fewer if the input ends first.
    for (uint8_t objects = in.Byte() % 4; objects-- > 0 && in.More();) {
        DirDataObject object;
        object.DataType = kTypes[in.Byte() % 7];
        // Two bytes form a length of up to 65535, which Bytes then cuts to the remaining input.
        const size_t length = in.Byte() | static_cast<size_t>(in.Byte()) << 8;
        const std::string bytes = in.Bytes(length);
        object.Data = new ByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
        e->DataObjects.push_back(object);
    }
    return e;
}

// Finishes the operation by hand, so no request goes out, then posts it as the given event and
// pumps the client before the next event is built. A byte of 0x80 or more makes the result -1200;
// otherwise, and at the end of the input, it is 0.
void Post(lobby::LobbyClient& client, int32_t type, const SmartPtr<AsyncOp>& op, Input& in) {
    op->SetMode(AsyncOp::ModeBlock);
    op->ForceFinish(in.Byte() & 0x80 ? -1200 : 0);
    LobbyPayload().Post(*client.Queue(), type, op);
    client.Pump();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    // One client serves every input, so what its handlers store carries over from one input to the
    // next.
    static lobby::LobbyClient* client = [] {
        auto* made = new lobby::LobbyClient;
        // The module's queue alone: no key file, no rooms.
        made->LobbyModule::Start();
        made->SetEditionKeys("1");
        return made;
    }();
    Input in(data, size);
    // Each turn uses up at least the pick byte, so the loop ends with the input. An odd pick
    // builds a service directory reply, an even one a room directory reply.
    while (in.More()) {
        const uint8_t pick = in.Byte();
        if (pick & 1) {
            SmartPtr<GetMultiDirOp> op(new GetMultiDirOp(client->DirectoryServers()));
            for (const char16_t* path : {lobby::kAuthPath, lobby::kProfilePath, lobby::kChatPath, lobby::kGamePath}) {
                auto request = op->AddPath(path);
                // Status and entities are chosen independently, so a path marked as failed can
                // still carry up to three entities.
                request->Status = in.Byte() & 1 ? -1 : 0;
                for (uint8_t n = in.Byte() % 4; n-- > 0 && in.More();)
                    request->Entities.push_back(Entity(in));
            }
            Post(*client, kLobbyDirectoryRead, op, in);
        } else {
            SmartPtr<GetDirOp> op(new GetDirOp(client->DirectoryServers()));
            for (uint8_t n = in.Byte() % 4; n-- > 0 && in.More();)
                op->Request().Entities.push_back(Entity(in));
            Post(*client, kLobbyRoomDirectoryRead, op, in);
            // Looks up each room now listed by its own name, including rooms kept from earlier
            // events.
            for (int32_t i = 0; i < client->Rooms().Count(); ++i)
                client->FindRoom(client->Rooms().At(i)->name.Text());
        }
    }
    return 0;
}
