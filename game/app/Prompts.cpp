/*
 * Creates prompts through makers that other code can install, and supplies plain keyboard prompts
 * for messages, questions and quitting when none is set. A plain prompt does not pop itself: a key
 * that answers it posts codes to its owner through PostTo. The save and tutorial prompts have no
 * plain form, so their functions give null without a maker.
 */
#include "game/app/Prompts.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/2d/GSurface.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/app/GameApp.h"
#include "platform/constants.h"

namespace {

constexpr uint32_t kPopPromptEvent = 7;
constexpr uint32_t kQuitEvent = 2;
// Already in the engine's 0x00BBGGRR order, so it goes to FillSprite without EngineColour: blue
// 0x30, green 0x20, red 0x10.
constexpr uint32_t kBoxColour = 0x00302010;
constexpr uint32_t kTextColour = 0x00FFFFFF;

bool IsYes(uint32_t key) {
    return key == 'Y' || key == plat::VK_RETURN;
}
bool IsNo(uint32_t key) {
    return key == 'N' || key == plat::VK_ESCAPE;
}

} // namespace

TextPrompt::TextPrompt(const char* name, const RegisteredObject* owner, const char* text)
    : PromptBase(name, true), owner_(owner), text_(text) {}

void TextPrompt::Answer(uint32_t code) {
    // The pop goes out ahead of the answer, so that with messages handled in posting order a
    // prompt opened by the answer is not the one popped.
    PostTo(owner_, kPopPromptEvent);
    PostTo(owner_, code);
}

void TextPrompt::Draw() {
    GEngine* engine = gEngineGlobals->game;
    if (!engine) return;
    const int32_t width = gEngineGlobals->gameWidth, height = gEngineGlobals->gameHeight;
    // Counts 8 pixels for each byte of text. "Quit? (Y/N)" has 11, so 88 pixels; on an 800 by 600
    // screen the box runs from 340 to 460 across and 276 to 324 down, with the text starting at
    // 356, 294.
    const int32_t textWidth = static_cast<int32_t>(std::strlen(GetText())) * 8;
    plat::Rect box{width / 2 - textWidth / 2 - 16, height / 2 - 24, width / 2 + textWidth / 2 + 16, height / 2 + 24};
    engine->FillSprite(engine->screenSprite, kBoxColour, &box, 1.0f);
    plat::Point at{box.left + 16, height / 2 - 6};
    engine->DrawSpriteText(engine->screenSprite, GetText(), &at, kTextColour, kTransparentTextBackground);
}

PlainOkayPrompt::PlainOkayPrompt(const RegisteredObject* owner, const char* text, uint32_t notifyCode)
    : TextPrompt("", owner, text), notifyCode_(notifyCode) {}

int32_t PlainOkayPrompt::OnKeyDown(uint32_t key, uint32_t) {
    if (key == plat::VK_RETURN || key == plat::VK_SPACE || key == plat::VK_ESCAPE) Answer(notifyCode_);
    // Other keys are reported as handled too, though they post nothing.
    return 1;
}

PlainYesNoPrompt::PlainYesNoPrompt(const RegisteredObject* owner, const char* text, uint32_t yesCode, uint32_t noCode)
    : TextPrompt("", owner, text), yesCode_(yesCode), noCode_(noCode) {}

int32_t PlainYesNoPrompt::OnKeyDown(uint32_t key, uint32_t) {
    if (IsYes(key)) Answer(yesCode_);
    if (IsNo(key)) Answer(noCode_);
    return 1;
}

namespace {
OkayPromptMaker gOkayMaker = nullptr;
YesNoPromptMaker gYesNoMaker = nullptr;
} // namespace

// Passing null for either maker brings its plain prompt back.
void SetMessagePromptMakers(OkayPromptMaker okay, YesNoPromptMaker yesNo) {
    gOkayMaker = okay;
    gYesNoMaker = yesNo;
}

PromptBase* MakeOkayPrompt(const RegisteredObject* owner, const char* text, int32_t pausing, uint32_t notifyCode,
                           const char* fontName) {
    // The installed maker's result is returned as it is; a null from it does not lead to the plain
    // prompt.
    if (gOkayMaker) return gOkayMaker(owner, text, pausing, notifyCode, fontName);
    return new PlainOkayPrompt(owner, text, notifyCode);
}

PromptBase* MakeYesNoPrompt(const RegisteredObject* owner, const char* question, int32_t pausing, uint32_t yesCode,
                            uint32_t noCode) {
    if (gYesNoMaker) return gYesNoMaker(owner, question, pausing, yesCode, noCode);
    return new PlainYesNoPrompt(owner, question, yesCode, noCode);
}

void OpenOkayPrompt(const RegisteredObject* owner, const char* text) {
    // The application is looked up first, so without one no prompt is created that nobody would
    // own.
    if (GameApp* app = TheGameApp()) app->PushPrompt(MakeOkayPrompt(owner, text, 0, 6000, nullptr));
}

PlainQuitPrompt::PlainQuitPrompt(const RegisteredObject* owner, int32_t variant)
    : TextPrompt("QuitPrompt", owner, "Quit? (Y/N)"), variant_(variant) {}

int32_t PlainQuitPrompt::OnKeyDown(uint32_t key, uint32_t) {
    if (IsYes(key)) Answer(kQuitEvent);
    // Refusing posts only the pop, so the owner gets no separate code for it, unlike the no of
    // PlainYesNoPrompt.
    if (IsNo(key)) PostTo(owner_, kPopPromptEvent);
    return 1;
}

namespace {
FixedPromptMakers gFixedMakers;
} // namespace

void SetFixedPromptMakers(const FixedPromptMakers& makers) {
    // Replaces the whole set, so a maker left null in the new one is no longer installed.
    gFixedMakers = makers;
}

PromptBase* MakeQuitPrompt(const RegisteredObject* owner, int32_t variant) {
    if (gFixedMakers.quit) return gFixedMakers.quit(owner, variant);
    return new PlainQuitPrompt(owner, variant);
}

// Callers must be ready for null here.
PromptBase* MakeSavePrompt(const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode) {
    return gFixedMakers.save ? gFixedMakers.save(owner, successCode, cancelCode) : nullptr;
}

PromptBase* MakeTutorialOptionsPrompt(const RegisteredObject* owner) {
    return gFixedMakers.tutorialOptions ? gFixedMakers.tutorialOptions(owner) : nullptr;
}

void RunDebriefScript() {
    if (gFixedMakers.runDebriefScript) gFixedMakers.runDebriefScript();
}
