// The three panels of the mission loading screen: the black pause, the
// establishing text and the loading progress with its slide show.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/app/MissionLoader.h"
#include "game/app/Prompts.h"
#include "game/data/DialogDataTable.h"
#include "game/data/GameFont.h"
#include "game/data/MapLoadDataTable.h"
#include "game/data/Random.h"
#include "game/data/SoundDataTable.h"
#include "game/data/StringLookup.h"
#include "platform/clock.h"

namespace {

// Shows the black pause, the typed opening text and the load's progress, and moves the loader on
// by posting codes to it: the pause posts 1, the establishing panel 2, the loading panel 3. All
// three watch the loader's skip flag, which shortens or ends their waits. The first two advance in
// Update, against the millisecond clock. The loading panel is mostly driven by SetProgress, which
// draws and presents from inside the load, so its slide show advances only when the panel is
// drawn.
constexpr const char* kEstablishingFont = "Baz_20pt_Lt_BLUE_Estab";
constexpr const char* kLoadingFont = "Hel_12pt_GOLD-Slides";
// Measured on the 800 by 600 window that SetStage sets for this panel. The loading positions below
// are relative to the corner of the centred background instead.
constexpr int32_t kEstablishingX = 50, kEstablishingY = 535;
constexpr int32_t kLoadingTextX = 130, kLoadingTextY = 390;
// A step of 18 degrees gives 20 ticks for the full ring.
constexpr int32_t kRingX = 553, kRingY = 396, kRingRadius = 61, kRingStep = 18;
constexpr int32_t kSlideLeft = 10, kSlideTop = 10, kSlideRight = 480, kSlideBottom = 330;
constexpr int32_t kVoiceCategory = 2;

// The count wraps to zero after about 49.7 days, so times are compared by their difference and not
// directly.
uint32_t Now() {
    return plat::timeGetTime();
}

void FillBlack(GameApp& app) {
    app.FillScreenRects(0, nullptr, 0);
}

plat::Point ScreenSize() {
    return {gEngineGlobals->gameWidth, gEngineGlobals->gameHeight};
}

// A null handle gives 0 by 0, which the callers take as a missing picture.
GameSize SpriteSize(GameApp& app, ResourceHandle sprite) {
    GameSize size{};
    if (sprite) app.GetSpriteSize(sprite, &size);
    return size;
}

// The sprite centred on the point of the screen.
void DrawCentred(GameApp& app, ResourceHandle sprite, int32_t x, int32_t y) {
    const GameSize size = SpriteSize(app, sprite);
    const plat::Point at{x - size.width / 2, y - size.height / 2};
    app.BlitSprite(app.screenSprite, sprite, &at, nullptr);
}

} // namespace

void PausePanel::Show() {
    visible_ = 1;
    until_ = Now() + kPauseMs;
}

void PausePanel::Update() {
    // The signed difference holds across the wrap of the clock: 16 ms before the wrap, with until_
    // at 100, it is -116 and the pause goes on.
    if (owner_.Skip() || static_cast<int32_t>(Now() - until_) >= 0) owner_.PostStage(1);
}

void PausePanel::Draw() {
    FillBlack(owner_.App());
}

EstablishingPanel::~EstablishingPanel() {
    StopSounds();
}

void EstablishingPanel::StopSounds() {
    GameApp& app = owner_.App();
    if (typingSound_) app.StopSound(typingSound_, 0);
    if (voiceSound_) app.StopSound(voiceSound_, 0);
    typingStarted_ = false;
}

void EstablishingPanel::Show() {
    // A deathmatch game has no text, picture or voice, but the panel still
    // runs its phases: left idle it would never hand on to the loading.
    if (IsDeathmatchGame()) {
        // Phase 1 is what sets Update going; in phase 0 it does nothing.
        phase_ = 1;
        return;
    }
    GameApp& app = owner_.App();
    GameSetup& setup = app.GetSetup();
    const MapLoadEntry* entry = owner_.Entry();
    visible_ = 1;
    if (const SoundData* rollover = GetSoundData("Rollover"); rollover && rollover->handle)
        typingSound_ = app.FindOrCreateSound(rollover->handle, "estab_text_sound");
    // The mission's own dialog has to be loaded before the search for the opening line below.
    if (setup.dropInMission)
        if (DialogDataTable* dialog = GetDialogTable()) dialog->LoadFile("MissionDialog.dat", 0);
    const bool careerRecord = app.GetCareer().HasCurrentMissionRecord();
    const std::string map = setup.mapName.Text();
    // A scenario index of 0 or more means no voice, and the scenario's title instead of the
    // mission's text.
    if (setup.scenarioIndex < 0) {
        // Map "demo" gives "o_CAREER" with a career record and "o_MISSION" without one; a drop-in
        // mission uses the whole map name.
        std::string context = setup.dropInMission ? map : std::string(map.empty() ? "" : map.substr(map.size() - 1)) +
                                                              (careerRecord ? "_CAREER" : "_MISSION");
        const DialogDataTable* dialog = GetDialogTable();
        const DialogEntry* line = dialog ? dialog->Find("ENTER_MISSION", "ALL", context.c_str()) : nullptr;
        if (line && !line->lines.empty() && line->lines[0]->sound) {
            voiceSound_ = app.FindOrCreateSound(line->lines[0]->sound, "estab_voice_sound");
            if (voiceSound_) {
                app.SetSoundCategory(voiceSound_, kVoiceCategory);
                app.PlaySound(voiceSound_, 0, nullptr);
            }
        }
    }
    picture_ = entry ? entry->establishingPicture : 0;
    // Without a picture there is nothing to linger on: skip makes the next Update count the whole
    // text as shown.
    if (!picture_) owner_.SetSkip();
    tutorial_ = entry && entry->tutorial;
    if (setup.scenarioIndex < 0) {
        std::string key = entry ? entry->establishingTextKey.Text() : "";
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The key is in lower case by now, which this search relies on. "A_Mission" has become
        // "a_mission" and turns into "a_career"; 8 is the length of "_mission".
        if (careerRecord)
            if (const size_t at = key.find("_mission"); at != std::string::npos) key.replace(at, 8, "_career");
        text_ = Str(key.empty() ? "" : LookupString(key.c_str()));
    } else {
        text_ = setup.scenarioTitle;
    }
    shown_ = 0;
    // Taken after the sounds have been set up, so their loading does not use up the wait before
    // the first character.
    lastTick_ = Now();
    phase_ = 1;
}

// Phase 1 types, 2 waits for the voice, 3 waits for the tutorial prompt and 4 is the final wait; 0
// is idle. A deathmatch game goes 1, 2, 4, one phase per call, and ends at once in 4 because the
// loader's constructor has set skip.
void EstablishingPanel::Update() {
    GameApp& app = owner_.App();
    const size_t length = std::strlen(text_.Text());
    if (owner_.Skip()) shown_ = length;
    const bool deathmatch = IsDeathmatchGame();
    switch (phase_) {
    case 1: {
        if (deathmatch) {
            phase_ = 2;
            break;
        }
        const uint32_t t = Now() - lastTick_;
        // The first step waits a full second. An empty text waits too, even when skipped, since
        // its shown_ stays 0.
        if (shown_ == 0 && !typingStarted_) {
            if (t < kFirstCharacterMs) break;
            if (typingSound_) app.PlaySound(typingSound_, 1, nullptr);
            typingStarted_ = true;
        }
        // At most one character per call, however late it comes. A text of 20 characters takes a
        // little over 3 seconds: the first step after 1000 ms, 19 more, and one last interval that
        // ends the phase.
        if (t > kTypeStepMs) {
            if (shown_ >= length) {
                if (typingSound_) app.StopSound(typingSound_, 0);
                phase_ = 2;
            } else {
                ++shown_;
                lastTick_ = Now();
            }
        }
        break;
    }
    case 2:
        if (deathmatch) {
            phase_ = 4;
            break;
        }
        if (owner_.Skip() && voiceSound_ && !app.IsSoundDone(voiceSound_)) app.StopSound(voiceSound_, 0);
        if (!voiceSound_ || app.IsSoundDone(voiceSound_)) AfterTyping(false);
        break;
    case 3:
        break;
    case 4:
        AfterTyping(true);
        break;
    default:
        break;
    }
}

// The tutorial's options prompt outside network games (its OK ends the panel);
// a network game, or a run without the prompt screens, only sets the flag.
// Then the final wait.
void EstablishingPanel::AfterTyping(bool finalWait) {
    // Called with false when the voice is over, and with true on each Update of the final wait.
    // Without a prompt the code falls through to the flag and the wait, so the panel still comes
    // to its end.
    if (tutorial_ && !finalWait && !IsMultiplayer()) {
        if (PromptBase* prompt = MakeTutorialOptionsPrompt(&owner_)) {
            phase_ = 3;
            owner_.App().PushPrompt(prompt);
            return;
        }
    }
    if (tutorial_) owner_.App().GetSetup().tutorialFlags |= 1;
    if (!finalWait) {
        phase_ = 4;
        until_ = Now() + kFinalWaitMs;
        return;
    }
    if (owner_.Skip() || static_cast<int32_t>(Now() - until_) >= 0) Finish();
}

// Also reached straight from the tutorial prompt, without the final wait. The panel's sounds stop
// before LoadSounds starts the mission's music, and phase 0 keeps Update from finishing a second
// time.
void EstablishingPanel::Finish() {
    StopSounds();
    owner_.PostStage(2);
    phase_ = 0;
    owner_.LoadSounds();
}

void EstablishingPanel::Draw() {
    if (IsDeathmatchGame()) return;
    GameApp& app = owner_.App();
    if (picture_) {
        const plat::Point origin{0, 0};
        app.BlitSprite(app.screenSprite, picture_, &origin, nullptr);
    } else {
        FillBlack(app);
    }
    const size_t length = std::strlen(text_.Text());
    // Drawing runs one character ahead of the count. With 5 characters and shown_ at 2, three are
    // drawn and an '@' follows; at 4 all five are drawn, still with the '@', which goes at 5.
    size_t count = shown_ + 1;
    if (count > length) count = length;
    if (count > kShownLimit) count = kShownLimit;
    std::string text(text_.Text(), count);
    if (shown_ < length) text += '@';
    Font* font = app.GetFont(kEstablishingFont);
    if (!font) return;
    // Only the first line feed splits the text; a further one stays inside the second string.
    const size_t feed = text.find('\n');
    const plat::Point first{kEstablishingX, kEstablishingY};
    font->DrawString(text.substr(0, feed).c_str(), app.screenSprite, &first, nullptr);
    if (feed != std::string::npos) {
        const plat::Point second{kEstablishingX, kEstablishingY + font->GetHeight()};
        font->DrawString(text.substr(feed + 1).c_str(), app.screenSprite, &second, nullptr);
    }
}

// Each line starts with its own slot number and the loading text, so there is something to show
// before the first record arrives.
LoadingProgressPanel::LoadingProgressPanel(MissionLoader& owner) : owner_(owner) {
    for (int32_t i = 0; i < kPlayerLines; ++i) {
        lines_[i].slot = static_cast<uint32_t>(i);
        lines_[i].SetText(LookupString("prog_loading"));
    }
}

void LoadingProgressPanel::Show() {
    visible_ = 1;
    slideShowing_ = 0;
    // Set back by the gap, so the first slide comes up with the first drawing.
    slideTime_ = Now() - kSlideGapMs;
}

void LoadingProgressPanel::Update() {
    // The panel can go on being updated after the finishing code, as in a waiting network game;
    // finishPosted_ keeps that code to a single post.
    if (owner_.Skip() && !finishPosted_) {
        finishPosted_ = 1;
        owner_.PostStage(MissionLoader::kLoadingFinished);
    }
}

// A base or range of -1 and a null or empty key keep what was set before. Base 20, range 30, done
// 5 of 10 gives 30 * 5 / 10 + 20 = 35. The product is formed in 64 bits so that large counts do
// not overflow.
void LoadingProgressPanel::SetProgress(const char* key, int32_t base, int32_t range, int32_t done, int32_t total) {
    if (base != -1) base_ = base;
    if (range != -1) range_ = range;
    if (key && *key) itemText_ = Str(LookupString(key));
    done_ = done;
    total_ = total;
    const int32_t value = total != 0 ? static_cast<int32_t>(int64_t{range_} * done / total) + base_ : base_;
    // Most calls of a long load do not move the whole number, and those cost no drawing or
    // presenting.
    if (value == value_) return;
    value_ = value;
    GameApp& app = owner_.App();
    if (!app.IsWindowReady() || !app.backBuffer) return;
    if (done != 100) Draw();
    app.PresentFrame();
}

// Alternates a gap of 750 ms with a slide of 3000 ms. Times are checked only when the panel draws,
// so a slow step of the load stretches them.
void LoadingProgressPanel::StepSlideShow(const MapLoadEntry* entry, int32_t offsetX, int32_t offsetY) {
    if (slide_ == kSlidesOff) return;
    GameApp& app = owner_.App();
    const uint32_t t = Now() - slideTime_;
    if (!slideShowing_ && t >= kSlideGapMs) {
        ++slide_;
        if (entry && slide_ >= 0 && static_cast<size_t>(slide_) < entry->slides.size()) {
            const GameSize size = SpriteSize(app, entry->slides[static_cast<size_t>(slide_)]);
            const int32_t right = kSlideRight - size.width + 2 * offsetX;
            const int32_t bottom = kSlideBottom - size.height + offsetY;
            // A slide too large for its area is put at the left or top limit, so the random range
            // is never turned round. With no offset, a slide 200 wide gets an x between 10 and
            // 280.
            slidePosition_.x = right > kSlideLeft ? RandomInt(kSlideLeft, right) : kSlideLeft;
            slidePosition_.y = bottom > kSlideTop ? RandomInt(kSlideTop, bottom) : kSlideTop;
            slideShowing_ = 1;
            slideTime_ = Now();
        } else {
            // After the last slide, or with no entry, the show stays off and skip is set.
            slide_ = kSlidesOff;
            owner_.SetSkip();
        }
    } else if (slideShowing_ && t >= kSlideShowMs) {
        slideShowing_ = 0;
        slideTime_ = Now();
    }
}

void LoadingProgressPanel::Draw() {
    if (!visible_) return;
    ++drawCount_;
    GameApp& app = owner_.App();
    const plat::Point screen = ScreenSize();
    const ResourceHandle background = app.FindOrCreateSprite("slide_background", true);
    const GameSize size = SpriteSize(app, background);
    // A background narrower than the screen leaves edges uncovered, which would keep the last
    // frame's picture. A missing one has width 0 and comes here too.
    if (size.width < screen.x) FillBlack(app);
    // On a 1024 by 768 screen an 800 by 600 background gets offsets 112 and 84.
    const int32_t offsetX = size.width ? (screen.x - size.width) / 2 : 0;
    const int32_t offsetY = size.height ? (screen.y - size.height) / 2 : 0;
    if (size.width) {
        const plat::Point at{offsetX, offsetY};
        app.BlitSprite(app.screenSprite, background, &at, nullptr);
    }
    const MapLoadEntry* entry = owner_.Entry();
    StepSlideShow(entry, offsetX, offsetY);
    // StepSlideShow may just have ended the slide or changed its index, so both are tested again
    // here.
    if (slideShowing_ && entry && slide_ >= 0 && static_cast<size_t>(slide_) < entry->slides.size()) {
        const plat::Point at{offsetX + slidePosition_.x, offsetY + slidePosition_.y};
        app.BlitSprite(app.screenSprite, entry->slides[static_cast<size_t>(slide_)], &at, nullptr);
    }
    char text[400];
    if (!complete_ || owner_.Skip())
        std::snprintf(text, sizeof text, "%s %s: %d%%", LookupString("prog_loading"), itemText_.Text(), value_);
    else
        std::snprintf(text, sizeof text, "%s", LookupString("prog_complete"));
    if (Font* font = app.GetFont(kLoadingFont)) {
        const plat::Point at{offsetX + kLoadingTextX, offsetY + kLoadingTextY};
        font->DrawString(text, app.screenSprite, &at, nullptr);
    }
    const ResourceHandle tick = app.FindOrCreateSprite("slide_tick", true);
    if (!SpriteSize(app, tick).width) return;
    // Compares without dividing, so no fraction is lost. At 50 percent the angles 0 to 162 pass,
    // ten ticks; at 100 percent 0 to 342, all twenty.
    for (int32_t a = 0; a * 100 < value_ * 360; a += kRingStep) {
        const double radians = a * 3.14159265358979 / 180.0;
        // Angle 0 lies at the left, and as y grows downwards the ring fills clockwise: without
        // offsets the first tick is at (492, 396) and the one at 90 degrees at (553, 335).
        const int32_t x = offsetX + static_cast<int32_t>(std::lround(kRingX - kRingRadius * std::cos(radians)));
        const int32_t y = offsetY + static_cast<int32_t>(std::lround(kRingY - kRingRadius * std::sin(radians)));
        DrawCentred(app, tick, x, y);
    }
}
