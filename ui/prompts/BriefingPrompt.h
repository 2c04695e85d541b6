#pragma once
// The mission's briefing over the running game, in two forms: the objectives
// form, opened on the player's request and closed with the key that opened
// it, Escape or Space; and the result form, opened when the mission text
// arrives with a result: it plays the result voice and, on the host, offers
// continue and debrief, whose choice a network host passes on to its clients.
#include <cstdint>

#include "engine/GResource.h"
#include "game/app/PromptBase.h"
#include "game/data/Str.h"

// What the prompt asks of the running game; the application's answers are the
// default, tests put in a fake.
class BriefingGame {
public:
    virtual ~BriefingGame() = default;
    virtual bool IsHost() = 0;
    virtual bool IsMultiplayer() = 0;
    // The first sound of the dialog entry, started at volume 100 on this machine,
    // with its length; 0 when the entry or its sound is missing.
    virtual ResourceHandle StartVoice(const char* speaker, const char* event, const char* line, float& seconds) = 0;
    virtual void StopVoice(ResourceHandle voice) = 0;
    // To every client's top prompt.
    virtual void BroadcastPromptCode(uint32_t code) = 0;
    // The local player character's health; -1 without one.
    virtual int32_t PlayerHealth() = 0;
    // The first key whose key-up binding is "btn +mstatusprompt"; 0 for none.
    virtual uint32_t DismissKey() = 0;
    // The key's name from the console's key table; "" for none.
    virtual const char* KeyName(uint32_t key) = 0;
    // The string table's text of the key; "" when missing.
    virtual const char* StringText(const char* key) = 0;
    virtual void HidePointer() = 0;
    virtual void ShowPointer() = 0;
};
// Null puts the application's answers back.
void SetBriefingGame(BriefingGame* game);
BriefingGame& TheBriefingGame();

inline constexpr uint32_t kBriefingContinue = 4000;
inline constexpr uint32_t kBriefingDebrief = 4001;
inline constexpr uint32_t kBriefingQuit = 4002;
inline constexpr uint32_t kBriefingClose = 4003;
inline constexpr uint32_t kBriefingPlayResult = 4004;
inline constexpr uint32_t kBriefingNext = 4005;

class BriefingPrompt : public PromptBase {
public:
    // The result form (result 1 success, 2 failure); buttons only on the host.
    BriefingPrompt(const RegisteredObject* owner, uint32_t result, const char* text, bool isHost, bool networkGame);
    // The objectives form.
    BriefingPrompt(const RegisteredObject* owner, const char* text);
    ~BriefingPrompt() override;

    void OnPushed() override;
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Update() override;
    void Draw() override;

    bool IsResultForm() const { return isResultForm_ != 0; }
    bool HasButtons() const { return hasButtons_ != 0; }
    uint32_t ResultCode() const { return resultCode_; }
    uint32_t DismissKey() const { return dismissKey_; }
    uint32_t CloseAt() const { return closeAt_; }
    const char* Text() const { return text_.Text(); }
    // The hint line under the objectives: the "CancelPrompt" text with the key's name.
    Str HintText() const;

    static constexpr uint32_t kClosed = 0xFFFFFFFF;

private:
    void StopVoice();
    void Close();
    void PlayPlayerLine();
    bool OnNetworkHost() const { return hasButtons_ && isNetworkGame_ && isResultForm_; }

    uint32_t dismissKey_ = 0;
    uint32_t resultCode_ = 0;
    uint32_t isResultForm_ = 0;
    ResourceHandle voice_ = 0;
    uint32_t closeAt_ = 0;
    Str text_;
    uint32_t hasButtons_ = 0;
    uint32_t isNetworkGame_ = 0;
};

// Installs the two forms behind the application's briefing makers.
void InstallBriefingPrompt();
