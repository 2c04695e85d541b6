#pragma once
// Element 15, the message log: the last five lines (chat, game messages and
// the spoken lines while they are shown), each in a font of its own, the
// oldest dropped every ten seconds while no new line comes.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/hud/HudTextBox.h"
#include "ui/hud/UIIndicator.h"

class UIDialogText : public UIIndicator {
public:
    static constexpr int32_t kLineCount = 5;
    static constexpr int32_t kDefaultFont = 16;
    // An idle log loses a line this often.
    static constexpr float kLineTime = 10.0f;
    struct Line {
        std::string text;
        int32_t font;
    };

    UIDialogText(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
    ~UIDialogText() override;

    void Update() override;
    void Draw() override;

    // Into the first empty slot; with all five in use the oldest goes.
    void AddLine(const char* text, int32_t fontIndex);
    // Drops the oldest line count times.
    void RemoveLines(int32_t count);
    // Empties the slots; their fonts stay.
    void ClearLines();

    const std::string& LineText(int32_t i) const { return lines_[Slot(i)]; }
    int32_t LineFont(int32_t i) const { return fonts_[Slot(i)]; }
    // The lines in use, oldest first.
    std::vector<Line> Lines() const;
    float Expiry() const { return expiry_; }
    int32_t LineSpacing() const { return lineSpacing_; }

protected:
    UIDialogText(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile, const plat::Rect& textBox,
                 int32_t textAlign, const plat::Point& textOffset);
    static size_t Slot(int32_t i) { return static_cast<size_t>(i < 0 ? 0 : i >= kLineCount ? kLineCount - 1 : i); }

    int32_t lineSpacing_ = 0;
    std::string lines_[kLineCount];
    int32_t fonts_[kLineCount] = {kDefaultFont, kDefaultFont, kDefaultFont, kDefaultFont, kDefaultFont};
    float duration_ = kLineTime;
    float expiry_ = 0.0f;

private:
    struct LineSprite {
        ResourceHandle sprite = 0;
        int32_t width = 0, height = 0;
        HudTextBox cache;
    };
    void DrawLine(GEngine& engine, int32_t slot, Font& font, const plat::Rect& box);
    LineSprite lineSprites_[kLineCount];
};
