/*
 * Gives tests doubles whose public fields serve as both input and record: a test sets what the
 * getters return, runs the code under test, then reads what the setters, Submit and HandleNotify
 * left behind. The two prompts derive from EPrompt and from a second interface, so they can stand
 * on a prompt stack and still be reached by a cast to that interface. The test chooses their class
 * name, which lets one type pose as different screens.
 */
#pragma once
// Stand-ins for the screens above the prompt screens: a mission set-up
// screen and an online prompt that record what the variables asked of them,
// and a lobby client with settable answers.
#include <string>
#include <vector>

#include "game/app/LobbyClient.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/OpsSetupScreen.h"

namespace prompt_test {

class FakeOpsScreen : public EPrompt, public OpsSetupScreen {
public:
    // The name is copied into className_, so the pointer from GetClassName stays good for the life
    // of the object. It must not be null.
    explicit FakeOpsScreen(const char* className = "OpsPrompt")
        : EPrompt(nullptr, 0, nullptr, GameSize{64, 64}, 0, 0), className_(className) {}
    const char* GetClassName() const override { return className_.c_str(); }
    int32_t SelectedPlayer() const override { return selectedPlayer; }
    int32_t SelectedTacticalAid() const override { return tacticalAid; }
    int32_t PrimaryGunScroll() const override { return gunScroll; }
    void SelectPlayer(int32_t index) override {
        selectedPlayer = index;
        selects.push_back(index);
    }
    void SelectTacticalAid(int32_t aid) override { tacticalAid = aid; }
    void BootSlot(int32_t slot) override { boots.push_back(slot); }

    int32_t selectedPlayer = 0;
    int32_t tacticalAid = 0;
    int32_t gunScroll = -1;
    std::vector<int32_t> selects;
    std::vector<int32_t> boots;
    // The codes posted to the screen, with the 4-byte value when one came (else -1).
    std::vector<uint32_t> codes;
    // Runs in step with codes: values[i] belongs to codes[i].
    std::vector<int32_t> values;

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override {
        codes.push_back(code);
        // argument1 is read as an address only when argument2 gives a size of exactly 4. The
        // number is copied at once, so the sender's buffer need not outlive the call.
        values.push_back(argument1 && argument2 == 4 ? *reinterpret_cast<const int32_t*>(argument1) : -1);
    }

private:
    std::string className_;
};

class FakeSubmitPrompt : public EPrompt, public SubmittingPrompt {
public:
    explicit FakeSubmitPrompt(const char* className)
        : EPrompt(nullptr, 0, nullptr, GameSize{64, 64}, 0, 0), className_(className) {}
    const char* GetClassName() const override { return className_.c_str(); }
    void Submit() override { ++submits; }
    int32_t submits = 0;

private:
    std::string className_;
};

class FakeLobby : public LobbyClient {
public:
    void PollQenRooms() override {}
    QenRoom* ChatRoom() override { return nullptr; }
    QenRoom* GameRoom() override { return nullptr; }
    void ShowPatchPrompt() override {}
    void RunQenDownloadScript() override {}
    void RunQenChatStatusScript(uint32_t) override {}
    // Points into chatRoom, so it goes stale once a test changes that string.
    const char* ChatRoomName() override { return chatRoom.c_str(); }
    int32_t ChosenServer() override { return server; }
    void SetChosenServer(int32_t index) override { server = index; }
    const char* DownloadAddress() override { return download.c_str(); }
    void FormatPingServerText(Str& out) override { out = Str(servers.c_str()); }

    std::string chatRoom, download, servers;
    int32_t server = 0;
};

} // namespace prompt_test
