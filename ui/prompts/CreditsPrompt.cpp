/*
 * Plays the credits from the clock: Update turns the time since opening into a scroll offset and a
 * slide number, and Draw paints from those two values. Drawing and clicking share WalkLines, so a
 * click is tested against the rows as they are drawn. A key, a click or the end of the text all
 * lead to HandleMessage, which closes the screen once. The extra slide and its chosen flag are
 * file-wide state that the destructor resets.
 */
#include "ui/prompts/CreditsPrompt.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/2d/GSprite.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "game/app/CursorElement.h"
#include "game/app/PromptMusic.h"
#include "game/data/GameFont.h"
#include "game/data/UIElementHost.h"
#include "platform/clock.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptHost.h"

namespace {

constexpr uint32_t kClosePromptEvent = 7;
constexpr GameSize kNoSize{0, 0};
constexpr const char* kLineFont = "Baz_15pt_GOLD_LButtons";
constexpr const char* kHeadingFont = "Baz_20pt_Lt_BLUE_Estab";
constexpr const char* kMissingText = "credits.dat not found";
// Only when the heading font is missing: lines still need a height to move by.
constexpr int32_t kFallbackLineHeight = 24;
// A folder with this many slides is surely a mistake; the search stops there.
constexpr int32_t kMaxSlides = 1000;

ResourceHandle gExtraSlide = 0;
bool gExtraChosen = false;

Font* PromptFont(const char* name) {
    UIElementHost* host = GetUIElementHost();
    return host ? host->GetFont(name) : nullptr;
}

bool FileExists(const char* name) {
    FileManagerList* files = gEngineGlobals ? gEngineGlobals->fileManager : nullptr;
    return files && files->Exists(name);
}

void RemoveSprite(GEngine& engine, ResourceHandle handle) {
    if (GSprite* sprite = engine.GetSprite(handle)) engine.sprites.RemoveByName(sprite);
}

} // namespace

std::vector<Str> ReadCreditLines(GMemStream& stream) {
    std::vector<Str> lines;
    std::unique_ptr<char[]> buffer(new char[kCreditsLineCap + 1]);
    bool cutting = false;
    uint32_t before = stream.Tell();
    while (stream.ReadLine(buffer.get(), kCreditsLineCap)) {
        // A piece that did not end at a line end is the first part of a longer line; the rest goes.
        const uint32_t after = stream.Tell();
        // The last byte consumed tells whether this piece reached a line end; a read that did not
        // advance counts as not ended.
        const uint8_t last = after > before ? stream.Data()[after - 1] : 0;
        const bool ended = last == '\n' || last == '\r';
        before = after;
        // The text stops at a line end or a zero byte.
        buffer[std::strcspn(buffer.get(), "\n")] = '\0';
        if (!cutting) lines.emplace_back(buffer.get());
        // A line that takes three reads keeps its first piece. The second and third are skipped,
        // and the third, which reaches the line end, clears the flag so that the next line is
        // kept.
        cutting = !ended;
    }
    return lines;
}

CreditsPrompt::CreditsPrompt(const RegisteredObject* owner, uint32_t notifyCode)
    : PromptBase(nullptr, 0, "credits_background", kNoSize, 0, 1), owner_(owner), notifyCode_(notifyCode) {
    FileManagerList* files = gEngineGlobals ? gEngineGlobals->fileManager : nullptr;
    std::unique_ptr<GMemStream> stream(files ? files->Open("credits.dat") : nullptr);
    if (stream)
        lines_ = ReadCreditLines(*stream);
    else
        lines_.emplace_back(kMissingText);
    if (GEngine* engine = PromptEngine()) {
        char name[32];
        // The numbering must have no gap: with credits3.bmp missing, only slides 0 to 2 are
        // loaded.
        for (int32_t n = 0; n < kMaxSlides; ++n) {
            std::snprintf(name, sizeof name, "credits%d.bmp", n);
            if (!FileExists(name)) break;
            std::snprintf(name, sizeof name, "credits%d", n);
            slides_.push_back(engine->FindOrCreateSprite(name, true));
        }
        if (FileExists("credits20b.bmp")) gExtraSlide = engine->FindOrCreateSprite("credits20b", true);
    }
    // The two hides are matched by two shows in the destructor; the numbers must stay equal.
    HideCursorElement();
    HideCursorElement();
    // Taken after the file and slides are loaded, so loading does not use up scrolling time.
    startTime_ = plat::timeGetTime();
    buttonPressed_ = 0;
    SetPromptMusic("medalmusic", this);
}

CreditsPrompt::~CreditsPrompt() {
    RemovePromptMusic(this);
    ShowCursorElement();
    ShowCursorElement();
    if (GEngine* engine = PromptEngine()) {
        for (ResourceHandle slide : slides_)
            RemoveSprite(*engine, slide);
        if (gExtraSlide) RemoveSprite(*engine, gExtraSlide);
    }
    // Cleared so that the next credits screen starts with the ordinary slide 20 and no old handle.
    gExtraSlide = 0;
    gExtraChosen = false;
}

ResourceHandle CreditsPrompt::ExtraSlide() {
    return gExtraSlide;
}

bool CreditsPrompt::ExtraSlideChosen() {
    return gExtraChosen;
}

// The result is always above zero, because WalkLines, BoxLines and Draw divide by it.
int32_t CreditsPrompt::LineHeight() const {
    Font* heading = PromptFont(kHeadingFont);
    const int32_t h = heading ? heading->GetLineHeight() : 0;
    return h > 0 ? h : kFallbackLineHeight;
}

// Row v stands at y = h * (v + 1) - scrollOffset_, and the first BoxLines() rows are empty. With h
// = 24 there are 23 of those, so the first text row stands at 576 - offset and passes the limit of
// 546 at offset 31, about a second in.
template <class Each> void CreditsPrompt::WalkLines(Each each) const {
    const int32_t h = LineHeight();
    const int32_t lead = BoxLines();
    const int64_t total = lead + static_cast<int64_t>(lines_.size());
    int32_t y = h - scrollOffset_ % h;
    for (int64_t v = scrollOffset_ / h; v < total && y < kTextBox.bottom - h; ++v, y += h)
        if (v >= lead) each(static_cast<size_t>(v - lead), y);
}

void CreditsPrompt::Update() {
    PromptBase::Update();
    // Going by the clock keeps the speed the same at any frame rate, and the unsigned difference
    // stays right when the millisecond counter wraps.
    const float t = static_cast<float>(plat::timeGetTime() - startTime_) * 0.001f;
    const int32_t count = SlideCount();
    // After 10 seconds the offset is 300 and, with five slides, 10 / 3.5 gives slide 2. The count
    // test avoids a remainder by zero, and -1 means no slide.
    slideIndex_ = count > 0 ? static_cast<int32_t>(t / kSecondsPerSlide) % count : -1;
    scrollOffset_ = static_cast<int32_t>(t * kPixelsPerSecond);
}

void CreditsPrompt::Draw() {
    if (!IsVisible()) return;
    PromptBase::Draw();
    GEngine* engine = PromptEngine();
    if (!engine) return;
    const ResourceHandle screen = PromptScreen();
    const int32_t h = LineHeight();
    const plat::Rect box{panel.left + kTextBox.left, panel.top + kTextBox.top, panel.left + kTextBox.right,
                         panel.top + kTextBox.bottom};
    Font* plain = PromptFont(kLineFont);
    Font* heading = PromptFont(kHeadingFont);
    WalkLines([&](size_t i, int32_t y) {
        const char* text = lines_[i].Text();
        const bool isHeading = text[0] == '[';
        Font* font = isHeading ? heading : plain;
        if (!font) return;
        const plat::Point origin{0, y};
        font->DrawTextBox(isHeading ? text + 1 : text, screen, &origin, &box, 0, 0, 0, nullptr);
    });
    // The background's edges hide lines as they come and go.
    if (backdrop) {
        // These must be painted after the text. With h = 24 they cover 0 to 48 and 546 to 594 from
        // the panel's top, so a new line at 545 slides out from behind the lower band.
        const plat::Rect bands[] = {{box.left, box.top, box.right, box.top + 2 * h},
                                    {box.left, box.bottom - h, box.right, box.bottom + h}};
        for (const plat::Rect& band : bands) {
            const plat::Point at{band.left, band.top};
            engine->BlitSprite(screen, backdrop, &at, &band);
        }
    }
    if (slideIndex_ >= 0 && slideIndex_ < SlideCount()) {
        ResourceHandle slide = slides_[static_cast<size_t>(slideIndex_)];
        if (slideIndex_ == kSwappedSlide && gExtraSlide && gExtraChosen) slide = gExtraSlide;
        const plat::Point at{panel.left + kSlideAt.x, panel.top + kSlideAt.y};
        engine->BlitSprite(screen, slide, &at, nullptr);
    }
    // With h = 24 and 100 lines this is row 23 + 100 + 1 = 124, offset 2976, reached after 99.2
    // seconds, when the last line has left the top. The flag keeps later frames from ending it
    // again.
    if (scrollOffset_ / h >= BoxLines() + LineCount() + 1 && !endedBySelf_) {
        HandleMessage(notifyCode_, 0, 0);
        endedBySelf_ = 1;
    }
}

int32_t CreditsPrompt::OnKeyDown(uint32_t, uint32_t) {
    if (!IsVisible()) return 0;
    HandleMessage(notifyCode_, 0, 0);
    return 1;
}

int32_t CreditsPrompt::OnLButtonDown(const plat::Point*) {
    if (!IsVisible()) return 0;
    buttonPressed_ = 1;
    return 1;
}

int32_t CreditsPrompt::OnLButtonUp(const plat::Point* point) {
    if (!IsVisible()) return 0;
    // A release whose press did not reach this screen, such as that of a click begun before it
    // opened, is taken but ends nothing.
    if (!buttonPressed_) return 1;
    buttonPressed_ = 0;
    const int32_t h = LineHeight();
    // Measured from the text box's top like the y of WalkLines; without a point, -1 matches no
    // row.
    const int32_t clickY = point ? point->y - panel.top - kTextBox.top : -1;
    bool special = false;
    WalkLines([&](size_t i, int32_t y) {
        // Only the height is compared, so a click anywhere across the special line's row counts.
        // The text must match exactly.
        if (y > 0 && clickY >= y && clickY < y + h && std::strcmp(lines_[i].Text(), kSpecialLine) == 0) special = true;
    });
    if (special)
        gExtraChosen = true;
    else
        HandleMessage(notifyCode_, 0, 0);
    return 1;
}

void CreditsPrompt::HandleMessage(uint32_t, uintptr_t, uintptr_t) {
    if (closed_) return;
    // Set before anything is posted, so that a key, a click and the end of the text together give
    // one close and one notice. The close is posted because Draw still writes a member after this
    // returns.
    closed_ = 1;
    ThePromptHost().PostAppEvent(kClosePromptEvent);
    if (owner_) PostTo(owner_, notifyCode_);
}

PromptBase* MakeCreditsScreen(const RegisteredObject* owner, uint32_t notifyCode) {
    return new CreditsPrompt(owner, notifyCode);
}
