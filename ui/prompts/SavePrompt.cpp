/*
 * Lets the player name a career save, by typing or by picking an old name from a scrolling list,
 * and writes it. Buttons and keys both end in HandleMessage, which calls SaveNow directly for a
 * new name and only after a yes for one already listed. A successful save sets saved_, which
 * blocks further clicks and typing while Update waits for closeAt_ and then reports to the owner.
 */
#include "ui/prompts/SavePrompt.h"

#include "engine/EngineUtils.h"
#include "game/data/CheckedFormat.h"
#include "game/data/GameFont.h"
#include "game/data/StringLookup.h"
#include "game/data/TextEntry.h"
#include "game/data/UIElementHost.h"
#include "platform/clock.h"
#include "platform/constants.h"
#include "ui/prompts/FixedPromptGame.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptHost.h"

namespace {

enum : uint32_t { kSave = 2000, kCancel = 2001, kUp = 2002, kDown = 2003 };

constexpr PromptButtonSpec kButtons[] = {{kSave, "save_save_button", 457, 526},
                                         {kCancel, "save_cancel_button", 602, 526},
                                         {kUp, "restore_up_arrow", 590, 430},
                                         {kDown, "restore_down_arrow", 590, 448}};
constexpr const char* kWhiteFont = "Arial_15pt_WHITE_Vest";
constexpr const char* kBlueFont = "Arial_15pt_BLUE_Vest";
constexpr const char* kSavedFont = "Baz_20pt_Lt_BLUE_Estab";
constexpr uint32_t kEntryColour = 0x1E7FCD;
constexpr uint32_t kMatchColour = 0xA07862;
constexpr int32_t kMostNameChars = 15;
// Offsets from the prompt's corner. Row r covers 147 + 20r to 166 + 20r, so row 2 is drawn from
// 187 to 206.
constexpr int32_t kRowTop = 147, kRowGap = 20, kRowLeft = 226, kRowRight = 584, kRowBottom = 166;
constexpr int32_t kSecondColumnLeft = 430;

void DrawText(const char* fontName, const char* text, const plat::Rect& box) {
    UIElementHost* host = GetUIElementHost();
    Font* font = host ? host->GetFont(fontName) : nullptr;
    if (!font) return;
    const plat::Point origin{0, 0};
    font->DrawTextBox(text, PromptScreen(), &origin, &box, 0, 0, 0, nullptr);
}

} // namespace

SavePrompt::SavePrompt(const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode)
    : PromptBase(kButtons, 4, "save_background", GameSize{0, 0}, 0, 0), owner_(PromptOwner::Of(owner)),
      successCode_(successCode), cancelCode_(cancelCode), saves_(TheFixedPromptGame().ListSavedCareers()) {
    const plat::Rect box{x_ + 226, y_ + 90, x_ + 584, y_ + 108};
    nameEntry_ = new TextEntry(kWhiteFont, box, kMostNameChars, kEntryColour, kEntryColour);
    nameEntry_->Show();
    // The only entry of the screen takes the typing from the start.
    nameEntry_->SetActive(true);
    controls.push_back(nameEntry_);
}

void SavePrompt::SaveNow() {
    // Only 1 means success. After any other result the error box opens, saved_ stays 0 and the
    // player can try again.
    if (TheFixedPromptGame().SaveCareer(nameEntry_->GetText()) == 1) {
        saved_ = 1;
        closeAt_ = plat::timeGetTime() + kConfirmMs;
        if (closeAt_ == 0) closeAt_ = 1; // 0 means no close is pending
        return;
    }
    ThePromptHost().PushPrompt(new OkayPrompt(nullptr, LookupString("prompt_SaveCareerError"), 0, kPromptOkayCode,
                                              nullptr));
}

void SavePrompt::HandleMessage(uint32_t code, uintptr_t, uintptr_t) {
    switch (code) {
    case kUp:
        if (firstShown_ > 0) --firstShown_;
        break;
    case kDown:
        // Scrolling stops with the last page full: 20 saves and 16 rows allow a first row of at
        // most 4, and with 16 saves or fewer it stays 0.
        if (firstShown_ < static_cast<int32_t>(saves_.size()) - kRows) ++firstShown_;
        break;
    case kCancel:
        ClosePromptLater();
        owner_.Post(cancelCode_);
        break;
    case kSave: {
        const char* name = nameEntry_->GetText();
        if (!*name) break;
        bool exists = false;
        for (const SavedCareer& save : saves_)
            exists = exists || StrEqualNoCase(save.name.Text(), name);
        if (!exists) {
            SaveNow();
            break;
        }
        char question[512];
        CheckedFormat(question, sizeof question, LookupString("prompt_SaveCareerOverwrite"), {name});
        // A yes comes back to this method as kPromptYesCode; a no falls to the default case and
        // leaves the screen open with the name still typed.
        ThePromptHost().PushPrompt(new YesNoPrompt(this, question, 0, kPromptYesCode, kPromptNoCode));
        break;
    }
    case kPromptYesCode:
        SaveNow();
        break;
    default:
        break;
    }
}

void SavePrompt::Update() {
    if (!IsVisible()) return;
    PromptBase::Update();
    // The signed difference survives the wrap of the millisecond counter: with closeAt_ at 500 and
    // the clock still at 0xFFFFFF00 it is -756, so the wait goes on. Clearing closeAt_ makes sure
    // the success code is posted once.
    if (saved_ && closeAt_ && static_cast<int32_t>(plat::timeGetTime() - closeAt_) > 0) {
        closeAt_ = 0;
        ClosePromptLater();
        owner_.Post(successCode_);
    }
    // Looked up afresh on each visible update, so the frame follows the typing; the first match
    // wins and -1 means a new name.
    matchRow_ = -1;
    for (size_t i = 0; i < saves_.size() && matchRow_ < 0; ++i)
        if (StrEqualNoCase(saves_[i].name.Text(), nameEntry_->GetText())) matchRow_ = static_cast<int32_t>(i);
}

int32_t SavePrompt::OnKeyDown(uint32_t key, uint32_t flags) {
    if (!IsVisible() || saved_) return 0;
    if (key == plat::VK_ESCAPE) {
        HandleMessage(kCancel, 0, 0);
        return 1;
    }
    return nameEntry_->OnKeyDown(key, flags);
}

int32_t SavePrompt::OnChar(uint32_t character, uint32_t flags) {
    if (!IsVisible() || saved_) return 0;
    // Return is taken here as a character, not in OnKeyDown, and acts like the save button.
    if (character == plat::VK_RETURN) {
        HandleMessage(kSave, 0, 0);
        return 1;
    }
    return nameEntry_->OnChar(character, flags);
}

int32_t SavePrompt::RowAt(const plat::Point* point) const {
    if (!point) return -1;
    const int32_t dy = point->y - y_ - kRowTop, dx = point->x - x_;
    // A negative dy must be refused before the division, since -5 / 20 would round to row 0. With
    // y_ at 0 and firstShown_ at 3, a point at y 190 gives dy 43, row 2 and index 5.
    if (dy < 0 || dx < kRowLeft || dx > kRowRight) return -1;
    const int32_t row = dy / kRowGap;
    if (row >= kRows || row + firstShown_ >= static_cast<int32_t>(saves_.size())) return -1;
    return row + firstShown_;
}

int32_t SavePrompt::OnLButtonDown(const plat::Point* point) {
    if (!IsVisible() || saved_) return 0;
    if (nameEntry_->OnLButtonDown(point)) return 1;
    if (const int32_t row = RowAt(point); row >= 0) {
        // A click on a row only fills in the name; saving still needs the save button or Return
        // and then the overwrite question.
        nameEntry_->SetText(saves_[static_cast<size_t>(row)].name.Text());
        return 1;
    }
    return PromptBase::OnLButtonDown(point);
}

int32_t SavePrompt::OnMouseMove(const plat::Point* point) {
    hoverRow_ = RowAt(point);
    if (hoverRow_ >= 0) return 1;
    return PromptBase::OnMouseMove(point);
}

void SavePrompt::Draw() {
    if (!IsVisible()) return;
    PromptBase::Draw();
    GEngine* engine = PromptEngine();
    for (int32_t r = 0; r < kRows && r + firstShown_ < static_cast<int32_t>(saves_.size()); ++r) {
        const int32_t index = r + firstShown_;
        const SavedCareer& save = saves_[static_cast<size_t>(index)];
        const int32_t top = y_ + kRowTop + r * kRowGap, bottom = y_ + kRowBottom + r * kRowGap;
        DrawText(kBlueFont, save.nextMission.Text(), {x_ + kSecondColumnLeft, top, x_ + kRowRight, bottom});
        DrawText(kWhiteFont, save.name.Text(), {x_ + kRowLeft, top, x_ + kRowRight, bottom});
        const plat::Rect box{x_ + kRowLeft, top, x_ + kRowRight, bottom};
        // The hover frame wins when the pointed row is also the match, so a row gets at most one
        // frame.
        if (engine && index == hoverRow_)
            engine->FrameSpriteRect(PromptScreen(), EngineColour(kEntryColour), &box);
        else if (engine && index == matchRow_)
            engine->FrameSpriteRect(PromptScreen(), EngineColour(kMatchColour), &box);
    }
    nameEntry_->Draw();
    if (saved_) DrawText(kSavedFont, LookupString("Prompt_SaveSuccessful"), {50, 549, 750, 580});
}
