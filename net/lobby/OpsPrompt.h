#pragma once
// The mission set-up screen that every player of a game sees between joining
// and the start: the roster of ten slots in two elements (slots 0-4 and 5-9),
// the mission and its options, each player's loadout, the chat and each
// player's readiness. It carries the pre-game session and adds the page
// backgrounds, the control tags, readiness, the sending of set-up changes
// between the machines, the loadout pages, the team checks and the start.
//
// At most one screen exists. The page scripts reach it again through the
// prompt factory ("prompt OpsPrompt ..."), which keeps the session and clears
// the controls. Trust: updates and readiness act only on what the session's
// binding let through, so a client cannot mark others ready or change others'
// records.
#include <cstdint>

#include "net/lobby/SessionPrompt.h"
#include "ui/prompts/OpsSetupScreen.h"

class SpriteControl;

// The codes the screen takes besides the prompt system's own.
inline constexpr uint32_t kOpsOkay = 6000;
// Leave; argument 1 a text, "1" (any case) to leave to the main menu.
inline constexpr uint32_t kOpsLeave = 18000;
inline constexpr uint32_t kOpsToggleReady = 18002;
// A typed chat line: argument 1 the text, its NUL, then two words (kind, session-chat flag).
inline constexpr uint32_t kOpsChatLine = 200000;

// Gear pages and their ammunition commands.
inline constexpr int32_t kGearPrimary = 0;
inline constexpr int32_t kGearSecondary = 1;
inline constexpr int32_t kGearTacAids = 2;

// What the tags of the control names test, recomputed at every refresh.
struct OpsTagContext {
    int32_t gameType = 0;
    int32_t scenarioKind = 0; // 0 standard, 1 random, 2 custom
    int32_t host = 0;
    int32_t leader1 = 0;
    int32_t leader2 = 0;
    int32_t localElement = 0; // 0 no local player, 1 or 2
    int32_t network = 1;      // 1 LAN, 2 online
};

// The scenario selection as a tag kind: -2 gives 0, -1 gives 1, 0 and above 2.
int32_t OpsScenarioKind(int32_t scenarioIndex);
// True when a tag of the name holds: the control is hidden, or only disabled when the name has "disable".
bool OpsTagDecides(const char* controlName, const OpsTagContext& context);
// The page background of a prompt name for the game type; null keeps the definition's own.
const char* OpsPageBackground(const char* promptName, int32_t gameType);
// The team check of the roster: null when it passes, else the message key. In team deathmatch it writes
// the players' officer-side flags.
const char* CheckOpsTeams(GameSetup& setup);

class OpsPrompt : public SessionPrompt, public OpsSetupScreen {
public:
    // The prompt factory's entry: builds the screen once; later calls hide it, take the new background,
    // detach both shared chat windows, delete its controls and show it again with its session intact.
    static OpsPrompt* Create(const char* background, GameSize size, uint32_t fillColour);
    // The one screen; null when none exists.
    static OpsPrompt* Instance();

    OpsPrompt(const char* background, GameSize size, uint32_t fillColour);
    ~OpsPrompt() override;
    const char* GetClassName() const override { return "OpsPrompt"; }

    // What the set-up variables ask of the screen.
    int32_t SelectedPlayer() const override { return shownPlayer_; }
    int32_t SelectedTacticalAid() const override { return tacticalAid_; }
    // The highlighted gun of the shown gear page; -1 none.
    int32_t PrimaryGunScroll() const override;
    void SelectPlayer(int32_t index) override;
    void SelectTacticalAid(int32_t aid) override;
    void BootSlot(int32_t slot) override;

    // The page background, then the session once.
    int32_t Init(const char* name, const char* backgroundName, const plat::Rect& rect, uint32_t colour,
                 PromptBase* underlying) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Update() override;
    void Draw() override;
    void OnPushed() override;
    int32_t AddControl(SpriteControl* control) override;
    void RunControlCommand(const char* text) override;
    void StartSession() override;
    void OnPlayerDropped(PlayerInfo* player) override;
    void OnJoinCancel(uint32_t address) override;
    void OnStartGame() override;
    void OnGameInfoUpdate(const uint8_t* payload, uint32_t length, int32_t sender) override;
    void OnClientReady(const uint8_t* payload) override;

    // Readiness and the sending of changes.
    void ToggleReady();
    void SendGameInfoUpdate(bool final);
    void RefreshControls(SpriteControl* control);
    void RefreshReadyButton();
    // Leaving: Back (18000) with its argument, and the acknowledged end (6000).
    void Back(const char* argument);
    void Acknowledge();
    void SendChat(const char* text, int32_t kind, bool session);

    // The loadout pages.
    void SelectPrimaryPage();
    void SelectSecondaryPage();
    void SelectTacAidsPage();
    void IncAmmo1();
    void DecAmmo1();
    void IncAmmo2();
    void DecAmmo2();
    void ApplyToAll();
    void ApplySkinToAll();
    void UpdateGearControls(SpriteControl* control, bool forced);
    void CopyLoadoutToLedPlayers(bool modelOnly);
    void SyncElementCamouflage();

    // The team checks and the host's start.
    void CheckTeamsAndStart();

    int32_t GearPage() const { return gearPage_; }
    bool Changed() const { return changed_ != 0; }
    void MarkChanged() { changed_ = 1; }
    uint32_t LastUpdateTime() const { return lastUpdate_; }
    NetTransport* ListeningTransport() const { return listening_.get(); }
    // The tag context of the last refresh.
    const OpsTagContext& TagContext() const { return tags_; }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    // The map, sub-type or options changed; with a value the host tells everyone at once.
    void OnOptionChanged(bool withValue);
    void ComputeTagContext();
    void ChangeAmmo(int32_t which, int32_t step);
    bool MayEditShown() const;
    void KeepListeningTransport();
    void StartOnHost();
    // Escape, 18000 and 6000 arrive while the screen may already be closing.
    bool closing_ = false;

    uint32_t lastUpdate_ = 0;
    uint8_t changed_ = 1;
    TransportRef<NetTransport> listening_;
    int32_t gearPage_ = kGearPrimary;
    int32_t tacticalAid_ = kTacAidFlashbang;
    int32_t shownPlayer_ = 0;
    OpsTagContext tags_;
};

// Event 21's screen: the page script for single-player, LAN or online, then the single-player host's
// computer players.
void RunOpsScreenScript();
// The highlighted gun of the shown gear page; -1 none.
int32_t OpsHighlightedGun();
void SetOpsHighlightedGun(int32_t gun);
