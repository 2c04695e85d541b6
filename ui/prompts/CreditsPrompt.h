#pragma once
// The credits screen, opened from the options screen: the lines of
// "credits.dat" rise from the bottom of the text box at 30 pixels a second
// (a line beginning with "[" is a heading, drawn without the bracket in the
// larger font) beside a slide show of the pictures "credits0", "credits1", ...
// that changes every 3.5 seconds, under the music "medalmusic". A key or a
// click ends it, and so does the text once it has scrolled away; the end runs
// once. A click on the one special line swaps slide 20 for "credits20b"
// instead of ending.
#include <cstdint>
#include <vector>

#include "engine/GResource.h"
#include "game/app/PromptBase.h"
#include "game/data/Str.h"

class GMemStream;

// The lines of the credits file without their line ends; a longer line is cut
// at the cap and its rest dropped.
inline constexpr uint32_t kCreditsLineCap = 3000;
std::vector<Str> ReadCreditLines(GMemStream& stream);

class CreditsPrompt : public PromptBase {
public:
    static constexpr const char* kSpecialLine = "And the night shift, for the coffee";
    static constexpr float kPixelsPerSecond = 30.0f;
    static constexpr float kSecondsPerSlide = 3.5f;
    // The text box and the slide's corner, from the panel's top-left corner.
    static constexpr plat::Rect kTextBox{50, 0, 600, 570};
    static constexpr plat::Point kSlideAt{439, 321};
    static constexpr int32_t kSwappedSlide = 20;

    // The owner gets the notify code when the credits end (none: nobody is told).
    CreditsPrompt(const RegisteredObject* owner, uint32_t notifyCode);
    ~CreditsPrompt() override;

    // Any code ends the credits, once.
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Update() override;
    void Draw() override;

    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    const char* Line(int32_t i) const { return lines_[static_cast<size_t>(i)].Text(); }
    int32_t SlideCount() const { return static_cast<int32_t>(slides_.size()); }
    ResourceHandle Slide(int32_t i) const { return slides_[static_cast<size_t>(i)]; }
    int32_t SlideIndex() const { return slideIndex_; }
    int32_t ScrollOffset() const { return scrollOffset_; }
    // The height every line takes: the heading font's line height.
    int32_t LineHeight() const;
    bool EndedBySelf() const { return endedBySelf_ != 0; }
    bool IsClosed() const { return closed_ != 0; }
    // The extra slide shared by the program's one credits screen.
    static ResourceHandle ExtraSlide();
    static bool ExtraSlideChosen();

private:
    // Calls each(line index, y) for the lines on screen, y from the text box's
    // top. The file's lines come after as many empty ones as fill the box, so
    // the text enters from its bottom edge.
    template <class Each> void WalkLines(Each each) const;
    int32_t BoxLines() const { return kTextBox.bottom / LineHeight(); }

    const RegisteredObject* owner_;
    uint32_t notifyCode_;
    std::vector<Str> lines_;
    std::vector<ResourceHandle> slides_;
    uint32_t startTime_ = 0;
    int32_t scrollOffset_ = 0;
    int32_t slideIndex_ = -1;
    uint32_t endedBySelf_ = 0;
    uint8_t buttonPressed_ = 0;
    uint8_t closed_ = 0;
};

// The credits screen as the options screen opens it.
PromptBase* MakeCreditsScreen(const RegisteredObject* owner, uint32_t notifyCode);
