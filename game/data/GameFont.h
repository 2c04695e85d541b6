#pragma once
// A bitmap font read from a sprite whose marker pixels describe its glyphs:
// column 0 marks the baseline (its red the line spacing), row 0 marks the left
// edge of each cell from the blank on (red and green the left and right kerning).
// Measured once; draws single lines and wrapped, aligned boxes onto sprites.
#include <cstdint>

#include "engine/GResource.h"
#include "game/data/Str.h"
#include "platform/types.h"

class Font {
public:
    static constexpr uint32_t kColorKey = 0xF800F8; // (248, 0, 248) as the engine reports pixels
    static constexpr int32_t kFirstChar = 32;
    static constexpr int32_t kCharCount = 224;
    enum Align : int32_t { kLeft = 0, kRight = 1, kCentre = 2 };
    enum Wrap : int32_t { kWordWrap = 0, kCutLine = 1, kShowEnd = 2 };

    explicit Font(const char* spriteName);
    ~Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    void SetSprite(const char* spriteName);

    int32_t GetCharWidth(uint8_t c) const { return glyphs_.width[Index(c)]; }
    int32_t GetCharSourceX(uint8_t c) const { return glyphs_.sourceX[Index(c)]; }
    int32_t GetHeight() const { return glyphs_.baseline; }
    int32_t GetSpriteHeight() const { return spriteHeight_; }
    int32_t GetLineHeight() const { return spriteHeight_ + glyphs_.lineSpacing; }
    int32_t GetLineSpacing() const { return glyphs_.lineSpacing; }
    int32_t GetSpacing() const { return glyphs_.spacing; }
    int32_t GetGlyphCount() const { return glyphs_.count; }
    int32_t GetLeftAdjust(uint8_t c) const { return glyphs_.leftAdjust[Index(c)]; }
    int32_t GetRightAdjust(uint8_t c) const { return glyphs_.rightAdjust[Index(c)]; }
    int32_t GetLastLineWidth() const { return lastLineWidth_; }
    const char* GetName() const { return name_.Text(); }
    ResourceHandle GetSpriteHandle() const { return glyphs_.sprite; }

    int32_t GetPairAdvance(uint8_t previous, uint8_t next) const;
    // Index of the line's last character (mode 2: of the first visible one); -1 when nothing fits.
    int32_t GetLineBreak(const char* text, int32_t width, int32_t wrapMode) {
        return FindLineBreak(text, width, wrapMode);
    }

    // One line, baseline at the position's y. 0 when stopped at the target's right edge or nothing drawn.
    int32_t DrawString(const char* text, ResourceHandle target, const plat::Point* position, plat::Point* outStop);
    // The origin and the end point are relative to the box. 1 when something was drawn and nothing was cut off.
    int32_t DrawTextBox(const char* text, ResourceHandle target, const plat::Point* origin, const plat::Rect* box,
                        int32_t alignment, int32_t firstLine, int32_t wrapMode, plat::Point* outEnd);
    int32_t CountLines(const char* text, const plat::Point* origin, const plat::Rect* box);
    int32_t CountFittingLines(const char* text, const plat::Point* origin, const plat::Rect* box);

private:
    struct Glyphs {
        ResourceHandle sprite = 0;
        int32_t count = 0;
        int32_t baseline = 0;
        int32_t pitch = 0;
        int32_t spacing = 0;
        int32_t lineSpacing = 0;
        int32_t width[kCharCount] = {};
        int32_t height[kCharCount] = {};
        int32_t sourceX[kCharCount] = {};
        int32_t sourceY[kCharCount] = {};
        int32_t leftAdjust[kCharCount] = {};
        int32_t rightAdjust[kCharCount] = {};
    };

    static int32_t Index(uint8_t c) { return c < kFirstChar ? 0 : c - kFirstChar; }
    void BuildGlyphs();
    int32_t FindLineBreak(const char* text, int32_t width, int32_t wrapMode);
    // Counts wrapped lines; with a height limit, only those that fit in it.
    int32_t CountWrappedLines(const char* text, const plat::Point* origin, const plat::Rect* box, bool fitting);
    void DrawChar(uint8_t c, ResourceHandle target, int32_t x, int32_t baselineY);

    Glyphs glyphs_;
    Str name_;
    int32_t spriteWidth_ = 0;
    int32_t spriteHeight_ = 0;
    int32_t lastLineWidth_ = 0;
};

// Marker intensities to metrics.
int32_t FontLineSpacingFromRed(uint32_t red);
int32_t FontAdjustFromIntensity(uint32_t intensity);
