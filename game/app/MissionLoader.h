#pragma once
// The mission loading screen: a layer that runs a short black pause, the
// establishing panel (the mission's opening text typed over the entry point's
// picture) and the loading panel, during which the games load the mission.
// A network game then waits in the loading prompt until the host starts it
// (message 20) or gives up (message 22). The whole load happens inside one
// frame, so the progress display draws and presents itself.
#include <cstdint>
#include <memory>

#include "engine/GResource.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"
#include "game/entity/NetInbox.h"

class GameApp;
class MissionLoader;
struct MapLoadEntry;

// The loading line of one player (network message 35).
struct LoadingLine {
    static constexpr uint32_t kSize = 76;
    static constexpr uint32_t kTextSize = 64;

    uint32_t slot = 0;
    uint32_t value = 0;
    uint32_t scale = 0;
    char text[kTextSize] = {};

    // Cuts the text to 63 characters; the record always ends in a zero.
    void SetText(const char* source);
    void Write(uint8_t* out) const;
    // False for a record of another size.
    bool Read(const uint8_t* data, uint32_t size);
};

// Stage 1: the screen stays black for half a second.
class PausePanel : public UIElement {
public:
    static constexpr uint32_t kPauseMs = 500;
    explicit PausePanel(MissionLoader& owner) : owner_(owner) {}
    void Show() override;
    void Update() override;
    void Draw() override;

private:
    MissionLoader& owner_;
    uint32_t until_ = 0;
};

// Stage 2: the opening text types over the picture, with its sounds.
class EstablishingPanel : public UIElement {
public:
    static constexpr uint32_t kTypeStepMs = 100;
    static constexpr uint32_t kFirstCharacterMs = 1000;
    static constexpr uint32_t kFinalWaitMs = 500;
    static constexpr size_t kShownLimit = 300;

    explicit EstablishingPanel(MissionLoader& owner) : owner_(owner) {}
    ~EstablishingPanel() override;
    void Show() override;
    void Update() override;
    void Draw() override;
    // The tutorial prompt has closed.
    void TutorialClosed() { Finish(); }

    int32_t Phase() const { return phase_; }
    size_t Shown() const { return shown_; }
    const char* Text() const { return text_.Text(); }

private:
    void AfterTyping(bool finalWait);
    void Finish();
    void StopSounds();

    MissionLoader& owner_;
    int32_t phase_ = 0;
    ResourceHandle picture_ = 0;
    Str text_;
    size_t shown_ = 0;
    uint32_t lastTick_ = 0;
    ResourceHandle typingSound_ = 0;
    bool typingStarted_ = false;
    ResourceHandle voiceSound_ = 0;
    uint32_t until_ = 0;
    bool tutorial_ = false;
};

// Stage 3: the progress of the load, a ring of ticks and the slide show.
class LoadingProgressPanel : public UIElement {
public:
    static constexpr int32_t kPlayerLines = 10;
    static constexpr int32_t kSlidesOff = -2;
    static constexpr uint32_t kSlideGapMs = 750;
    static constexpr uint32_t kSlideShowMs = 3000;

    explicit LoadingProgressPanel(MissionLoader& owner);
    void Show() override;
    void Update() override;
    void Draw() override;
    void SetProgress(const char* key, int32_t base, int32_t range, int32_t done, int32_t total);
    void SetComplete() { complete_ = 1; }
    void StopSlideShow() { slide_ = kSlidesOff; }

    LoadingLine& Line(int32_t slot) { return lines_[slot]; }
    const LoadingLine& Line(int32_t slot) const { return lines_[slot]; }
    int32_t Value() const { return value_; }
    int32_t Slide() const { return slide_; }
    const char* ItemText() const { return itemText_.Text(); }
    // Drawings of the panel, which the tests count.
    int32_t DrawCount() const { return drawCount_; }

private:
    void StepSlideShow(const MapLoadEntry* entry, int32_t offsetX, int32_t offsetY);

    MissionLoader& owner_;
    int32_t base_ = 0, range_ = 0, value_ = 0, done_ = 0, total_ = 0;
    Str itemText_;
    LoadingLine lines_[kPlayerLines];
    int32_t slide_ = -1;
    uint32_t slideTime_ = 0;
    plat::Point slidePosition_{};
    int32_t complete_ = 0;
    int32_t slideShowing_ = 0;
    int32_t finishPosted_ = 0;
    int32_t drawCount_ = 0;
};

class MissionLoader : public UIElement {
public:
    enum Stage : int32_t { kStageNone = 0, kStagePause = 1, kStageEstablishing = 2, kStageLoading = 3 };
    // The stage codes the loader posts to itself; 3 ends the loading.
    static constexpr uint32_t kLoadingFinished = 3;
    static constexpr uint32_t kMessageLoadingLine = 35;
    // The tutorial options prompt's OK.
    static constexpr uint32_t kTutorialOptionsDone = 10000;

    explicit MissionLoader(GameApp& app);
    ~MissionLoader() override;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* data,
                      uint32_t size, uintptr_t connection, uint32_t port) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Update() override;
    void Show() override;
    void Draw() override;

    void SetStage(int32_t stage);
    void SetTargetScreen(int32_t screen) { targetScreen_ = screen; }
    void SetProgress(const char* key, int32_t base, int32_t range, int32_t done, int32_t total);
    // Only in a network game: the player line of the slot, sent to every client.
    void SetClientLoadingState(int32_t slot, int32_t state, bool ok);
    void SetServerLoadingState(int32_t slot, int32_t state, bool ok);
    // Empty when the slot holds no human player.
    const char* GetPlayerLoadingText(int32_t slot) const;
    void LoadSounds();
    void RejectPlayer(int32_t clientId);
    void Abort();

    // The player asked to skip, or the stage skips by itself.
    void SetSkip() { skip_ = 1; }
    bool Skip() const { return skip_ != 0; }
    // Posts a stage code to the loader itself.
    void PostStage(uint32_t code);

    int32_t GetStage() const { return stage_; }
    int32_t TargetScreen() const { return targetScreen_; }
    bool Started() const { return started_ != 0; }
    bool Aborted() const { return aborted_ != 0; }
    const MapLoadEntry* Entry() const { return entry_; }
    GameApp& App() const { return app_; }
    NetInbox& Inbox() { return inbox_; }
    const UIElement* CurrentPanel() const { return currentPanel_; }
    EstablishingPanel& Establishing() { return *establishingPanel_; }
    LoadingProgressPanel& Loading() { return *loadingPanel_; }

private:
    void FinishLoading();
    void SetLoadingLine(int32_t slot, uint32_t value, uint32_t scale, const char* key);
    void PollGames();

    GameApp& app_;
    int32_t stage_ = kStageNone;
    int32_t targetScreen_ = 6;
    UIElement* currentPanel_ = nullptr;
    std::unique_ptr<PausePanel> pausePanel_;
    std::unique_ptr<LoadingProgressPanel> loadingPanel_;
    std::unique_ptr<EstablishingPanel> establishingPanel_;
    int32_t skip_ = 0;
    int32_t aborted_ = 0;
    int32_t started_ = 0;
    int32_t pointerHidden_ = 0;
    const MapLoadEntry* entry_ = nullptr;
    NetInbox inbox_{*this};
};

// The loader of the running game; null while none loads.
MissionLoader* TheMissionLoader();
