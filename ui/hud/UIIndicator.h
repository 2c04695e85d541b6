#pragma once
// The base of most small HUD pieces: an animated strip of sprite frames with
// an optional caption and sound, placed and described by one line of the
// "Indicators" section of the HUD layout file. Each indicator decides only
// when it is shown.
#include <cstdint>
#include <string>

#include "engine/GResource.h"
#include "ui/hud/HudElement.h"
#include "ui/hud/HudTextBox.h"

class Font;
class GMemStream;

// Kinds of indicator line, by the names in the file ("None" ... "NetGraph").
enum IndicatorKind : int32_t {
    kIndNone = 0,
    kIndGenericUse = 1,
    kIndHealthMeter = 2,
    kIndDeathMeter = 3,
    kIndNoxiousGas = 4,
    kIndFlammableGas = 5,
    kIndExit = 6,
    kIndMode = 7,
    kIndProgress = 8,
    kIndThrow = 9,
    kIndCompass = 10,
    kIndDialogText = 11,
    kIndChat = 12,
    kIndCommandMenu = 13,
    kIndTargetObject = 14,
    kIndTargetCharacter = 15,
    kIndInteractTick = 16,
    kIndNetGraph = 17,
};
inline constexpr int32_t kIndicatorKindCount = 18;
inline constexpr int32_t kMaxIndicatorSprites = 10;

// The kind of a name, without regard to case; 0 for an unknown name.
int32_t IndicatorKindOf(const char* name);
// True when the file's "Indicators" section has a line of the kind; fatal on a missing file or section.
bool HasIndicatorEntry(int32_t kind, const char* fileName);
bool HasIndicatorEntry(int32_t kind, GMemStream& stream, const char* fileName);

class UIIndicator : public HudElement {
public:
    // textAlign: 2 centred on the frame, 0 at its top-left plus the offset, else at its bottom-right.
    UIIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile, const plat::Rect& textBox,
                int32_t textAlign, const plat::Point& textOffset);
    ~UIIndicator() override;

    // Reads the first line of the kind; fatal when there is none or it is bad.
    void LoadEntry(int32_t kind, const char* layoutFile);
    void LoadEntry(int32_t kind, GMemStream& stream, const char* layoutFile);
    // False (skipped) for a line of another kind; error set for a bad one.
    bool ParseLine(char* line, const char*& error, int32_t wantedKind);

    void Update() override;
    void Draw() override;
    void UpdateLayout() override;

    // The current frame with its top-left corner at the point; the caption for a frame there.
    void DrawFrameAt(const plat::Point& at);
    void DrawText(const plat::Point& at);

    int32_t Kind() const { return kind_; }
    int32_t SpriteCount() const { return spriteCount_; }
    ResourceHandle Sprite(int32_t i) const { return i >= 0 && i < kMaxIndicatorSprites ? sprites_[i] : 0; }
    int32_t CurrentSprite() const { return currentSprite_; }
    void SetCurrentSprite(int32_t i) { currentSprite_ = static_cast<int16_t>(i); }
    int32_t FrameWidth() const { return frameWidth_; }
    int32_t FrameHeight() const { return frameHeight_; }
    int32_t FrameCount() const { return frameCount_; }
    int32_t CurrentFrame() const { return currentFrame_; }
    void SetCurrentFrame(int32_t frame) { currentFrame_ = frame; }
    uint8_t Loops() const { return loops_; }
    float FrameTime() const { return frameTime_; }
    const std::string& Text() const { return text_; }
    Font* TextFont() const { return font_; }
    ResourceHandle TextSprite() const { return textSprite_; }
    ResourceHandle Sound() const { return sound_; }
    uint8_t SoundLoops() const { return soundLoops_; }
    uint8_t SoundStarted() const { return soundStarted_; }
    // The caption point for a frame at the point.
    plat::Point CaptionPoint(const plat::Point& at) const;

protected:
    int32_t kind_ = 0;
    ResourceHandle sprites_[kMaxIndicatorSprites] = {};
    ResourceHandle textSprite_ = 0;
    HudTextBox textCache_;
    int16_t currentSprite_ = 0;
    int16_t spriteCount_ = 0;
    int32_t frameWidth_ = 0;
    int32_t frameHeight_ = 0;
    int32_t frameCount_ = 0;
    int32_t currentFrame_ = 0;
    uint8_t loops_ = 0;
    float frameTime_ = 0.0f;
    float nextFrameTime_ = 0.0f;
    plat::Rect textBox_{};
    std::string text_;
    Font* font_ = nullptr;
    plat::Point textOffset_{};
    int32_t textAlign_ = 2;
    ResourceHandle sound_ = 0;
    uint8_t soundLoops_ = 0;
    uint32_t soundInstance_ = 0;
    uint8_t soundStarted_ = 0;
};
