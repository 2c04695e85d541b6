// Any message from the LAN reaching the LAN lobby: the first byte chooses the
// type, the second the sender, the rest is the payload. The lobby has its
// game list and user list, and one listed game whose host is 127.0.0.2.
#include "FuzzSession.h"
#include "net/lobby/GameListScreen.h"
#include "net/lobby/LanLobby.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/SpriteControl.h"

namespace {

class SinkLinks : public SetupLinks {
public:
    void SendToHost(const GameSetup&, int32_t, const uint8_t*, uint32_t, bool) override {}
};

NetTransport* MakeSink(uint16_t, bool) {
    return new fuzz_session::SinkLink;
}

// Builds a control from its text line and hands it to the lobby. A line that yields no control is
// skipped. A negative result from AddControl means the lobby did not take the control, so it is
// deleted here; otherwise it must not be.
void Add(LanLobby& lobby, const char* line) {
    SpriteControl* control = ControlFactory(line);
    if (!control) return;
    if (lobby.AddControl(control) < 0) delete control;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    // Runs once per process, on the first input that passes the size check; later inputs reuse the
    // registration and the sink transport.
    static const bool registered = [] {
        RegisterLanLobby();
        LanLobby::SetTransportMaker(MakeSink);
        return true;
    }();
    (void)registered;
    fuzz_session::Services services;
    services.setup.lan = 1;
    SinkLinks links;
    SetSessionServices(&services);
    SetSetupLinks(&links);
    {
        LanLobby lobby(nullptr, GameSize{640, 480}, 0);
        lobby.Init("lanlobby", nullptr, plat::Rect{0, 0, 640, 480}, 0, nullptr);
        lobby.OnPushed();
        Add(lobby, "container 6 0 0 ((ctrLanGameList 0 0 600 200 0 0 0 0 1 1 0 1)langamelist(a b c:1 2 3:4 5 6:2:2:"
                   "status,20,x;name,80;ping,40))");
        Add(lobby,
            "container 6 0 0 ((ctrChatUserLan 0 300 160 460 0 0 0 0 1 1 0 1)lanclientlist(a 1 2 3 4 5 6 8 16 4 160))");
        // The list exists only if its control was accepted above. The advert comes from Peer(1),
        // so a message whose second byte is 1 has the listed game's host as its sender.
        if (GameListScreen* list = lobby.GameList()) {
            GameSetup host;
            host.gameName.Assign("listed");
            uint8_t advert[kShortGameInfoSize];
            host.BuildGameInfo(advert);
            list->OnShortGameInfo(advert, sizeof advert, fuzz_session::Peer(1), 0, 1);
        }
        // A 10-byte input gives one byte of type, one of sender and 8 of payload; a 2-byte input
        // gives an empty payload.
        NetMessage message;
        message.Set(1, 65535, 65535, data[0], data + 2, static_cast<uint32_t>(size - 2));
        message.originAddress = fuzz_session::Peer(data[1]);
        lobby.Receive(message);
        lobby.Update();
        lobby.OnClose();
    }
    // Both pointers refer to locals, so they are cleared before returning, but after the lobby is
    // gone.
    SetSetupLinks(nullptr);
    SetSessionServices(nullptr);
    return 0;
}
