// "DownloadURL": the lobby's patch address, empty without a lobby or an address.
#include "FakeOpsScreen.h"
#include "OptionScreensSupport.h"
#include "game/app/LobbyClient.h"

using namespace prompt_test;

namespace {

class DownloadUrlVar : public OptionScreensTest {
protected:
    std::string Read() {
        // The slot starts with a text that no case expects, so a variable that leaves it alone
        // fails the checks for an empty address.
        Str text("stale");
        ExchangePromptVar("DownloadURL", PromptVarSlot::Text(&text));
        return text.Text();
    }
};

TEST_F(DownloadUrlVar, IsTheLobbysPatchAddressOrEmpty) {
    EXPECT_EQ(Read(), "") << "no lobby";
    FakeLobby lobby;
    SetLobbyClient(&lobby);
    EXPECT_EQ(Read(), "") << "no address";
    lobby.download = "http://patch.example/vesk-2.2.exe";
    EXPECT_EQ(Read(), "http://patch.example/vesk-2.2.exe");
    // The lobby is a local object, so the global pointer is cleared before it goes.
    SetLobbyClient(nullptr);
}

} // namespace
