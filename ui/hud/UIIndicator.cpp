/*
 * Turns one line of the layout file into an animated sprite strip with an optional caption and
 * sound. The constructor reads the entry first, because the top-left corner is worked out from the
 * frame size, and leaves the element hidden. After that Update steps the frame and starts or stops
 * the sound according to visibility, and Draw blits the current frame and then the caption, which
 * is kept in a sprite of its own.
 */
#include "ui/hud/UIIndicator.h"

#include <memory>

#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "engine/2d/GSprite.h"
#include "engine/SortedIndex.h"
#include "game/data/CheckedFormat.h"
#include "game/data/DataFileReader.h"
#include "game/data/GameFont.h"
#include "ui/hud/HudDataLines.h"
#include "ui/hud/HudFonts.h"
#include "ui/hud/HudGame.h"

namespace {

// The place in this table is the kind's number, so the order must match IndicatorKind.
const char* const kKindNames[kIndicatorKindCount] = {
    "None",         "GenericUse", "HealthMeter",    "DeathMeter", "NoxiousGas",   "FlammableGas",
    "Exit",         "Mode",       "Progress",       "Throw",      "Compass",      "DialogText",
    "Chat",         "CommandMenu", "TargetObject",  "TargetCharacter", "InteractTick", "NetGraph",
};

constexpr int32_t kIndicatorFields = 13;
constexpr char kSectionName[] = "Indicators";
constexpr char kNoSection[] = "Section 'Indicators' not found";

// Reads up to the section's first line; false (after the fatal report) when there is none.
bool SeekIndicators(DataFileReader& reader) {
    if (reader.SeekSection(kSectionName)) return true;
    GEngine::Error(nullptr, "%s", kNoSection);
    return false;
}

int32_t Half(int32_t v) {
    return v / 2;
}

} // namespace

int32_t IndicatorKindOf(const char* name) {
    for (int32_t k = 0; k < kIndicatorKindCount; ++k)
        if (CompareNoCase(name, kKindNames[k]) == 0) return k;
    return kIndNone;
}

bool HasIndicatorEntry(int32_t kind, const char* fileName) {
    std::unique_ptr<GMemStream> stream{OpenHudFile(fileName)};
    return stream && HasIndicatorEntry(kind, *stream, fileName);
}

bool HasIndicatorEntry(int32_t kind, GMemStream& stream, const char*) {
    DataFileReader reader(stream);
    if (!SeekIndicators(reader)) return false;
    while (reader.NextLine()) {
        char* line = reader.Line();
        if (line[0] == '{') continue;
        // The section ends here, so lines of later sections are not taken for indicators.
        if (line[0] == '}') return false;
        char* fields[kMaxHudFields];
        SplitTabFields(line, fields, kMaxHudFields);
        if (IndicatorKindOf(fields[0]) == kind) return true;
    }
    return false;
}

UIIndicator::UIIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile, const plat::Rect& textBox,
                         int32_t textAlign, const plat::Point& textOffset)
    : HudElement(root, id), textBox_(textBox), textOffset_(textOffset), textAlign_(textAlign) {
    // The text box must be set before this, as ParseLine sizes the caption sprite from it.
    LoadEntry(kind, layoutFile);
    Hide();
    // Named with its class, since a virtual call from a constructor can't reach a derived
    // override.
    UIIndicator::UpdateLayout();
}

UIIndicator::~UIIndicator() {
    GEngine* engine = TheHudGame().Resources();
    if (!engine) return;
    if (soundInstance_ && !engine->IsSoundDone(soundInstance_)) engine->StopSound(soundInstance_, 0);
    // Only the caption sprite is removed, since this object created it; the strips were looked up
    // by name and are left in the engine.
    if (textSprite_) {
        engine->UnlockSprite(textSprite_);
        if (GSprite* sprite = engine->GetSprite(textSprite_)) engine->sprites.RemoveByName(sprite);
    }
}

void UIIndicator::LoadEntry(int32_t kind, const char* layoutFile) {
    std::unique_ptr<GMemStream> stream{OpenHudFile(layoutFile)};
    if (stream) LoadEntry(kind, *stream, layoutFile);
}

// ParseLine has three results: true ends the search, false with an error is reported, and false
// without one means another kind, so reading goes on. A closing brace means the kind is absent; a
// file that ends without one is reported with an empty message.
void UIIndicator::LoadEntry(int32_t kind, GMemStream& stream, const char* layoutFile) {
    DataFileReader reader(stream);
    if (!SeekIndicators(reader)) return;
    char notFound[48];
    while (reader.NextLine()) {
        char* line = reader.Line();
        if (line[0] == '{') continue;
        const char* error = nullptr;
        if (line[0] == '}') {
            std::snprintf(notFound, sizeof notFound, "Entry %d not found.", kind);
            error = notFound;
        } else if (ParseLine(line, error, kind)) {
            return;
        }
        if (error) {
            HudReadingError(layoutFile, reader.LineNumber(), error);
            return;
        }
    }
    HudReadingError(layoutFile, reader.LineNumber(), "");
}

// Fields in order: kind, sprite name, sprite count, anchor, x and y offset, frame count, frame
// time, loop flag, text key, font, sound, sound loop flag. Members are written as the fields are
// read, so a line refused half-way leaves the earlier ones changed, and kind_ changes even for a
// line of another kind.
bool UIIndicator::ParseLine(char* line, const char*& error, int32_t wantedKind) {
    char* f[kMaxHudFields];
    const int32_t count = SplitTabFields(line, f, kMaxHudFields);
    kind_ = IndicatorKindOf(f[0]);
    if (kind_ != wantedKind) return false;
    if (count < kIndicatorFields) {
        error = "Too few fields";
        return false;
    }
    const int32_t sprites = LeadingInt(f[2]);
    if (sprites < 0 || sprites > kMaxIndicatorSprites) {
        error = "Invalid Sprite Count";
        return false;
    }
    spriteCount_ = static_cast<int16_t>(sprites);
    currentSprite_ = 0;
    const int32_t anchor = LeadingInt(f[3]);
    anchor_ = anchor >= 0 && anchor <= 7 ? anchor : kAnchorCentre;
    offsetX_ = LeadingInt(f[4]);
    offsetY_ = LeadingInt(f[5]);
    const int32_t frames = LeadingInt(f[6]);
    // Zero frames are allowed only without sprites, because the strip's width is divided by the
    // count below.
    if (frames < 0 || (frames == 0 && sprites != 0)) {
        error = "Invalid Frame Count";
        return false;
    }
    frameCount_ = frames;
    GEngine* engine = TheHudGame().Resources();
    for (int32_t i = 0; i < kMaxIndicatorSprites; ++i)
        sprites_[i] = 0;
    for (int32_t i = 0; i < sprites; ++i) {
        if (IsNoneWord(f[1])) continue;
        char name[256];
        // The name is a pattern filled with i + 1, so slot 0 takes number 1.
        CheckedFormat(name, sizeof name, f[1], {i + 1});
        if (!engine) continue;
        sprites_[i] = engine->FindOrCreateSprite(name, false);
        if (!sprites_[i]) {
            error = "Invalid Sprite Name";
            return false;
        }
        engine->SetSpriteColorKey(sprites_[i], true);
    }
    // Stands in when there is no strip to measure. Otherwise the first strip sets the size for all
    // of them: 320 wide with 8 frames gives 40 a frame.
    frameWidth_ = 600;
    frameHeight_ = 15;
    if (sprites_[0] && engine) {
        GameSize size;
        engine->GetSpriteSize(sprites_[0], &size);
        frameWidth_ = size.width / frameCount_;
        frameHeight_ = size.height;
    }
    currentFrame_ = 0;
    // The file gives tenths of a second: 5 means 0.5 s. With 0 the strip stands still, as Update
    // steps only for a time above zero.
    frameTime_ = static_cast<float>(LeadingInt(f[7])) * 0.1f;
    nextFrameTime_ = 0.0f;
    loops_ = LeadingInt(f[8]) != 0;
    text_.clear();
    font_ = nullptr;
    const bool hasKey = !IsNoneWord(f[9]);
    if (hasKey) {
        const char* text = TheHudGame().StringText(f[9]);
        text_ = text ? text : "";
    }
    const int32_t fontIndex = LeadingInt(f[10]);
    // Without a text key font_ stays null, and Draw then skips the caption.
    if (hasKey && fontIndex >= 0 && fontIndex < kHudFontCount) {
        font_ = HudFont(fontIndex);
        if (engine && !textSprite_) {
            char name[48];
            std::snprintf(name, sizeof name, "ui_text_sprite%d", wantedKind);
            textSprite_ = engine->CreateSprite(name, textBox_.right, textBox_.bottom);
            engine->SetSpriteColorKey(textSprite_, true);
        }
    }
    sound_ = 0;
    if (!IsNoneWord(f[11]) && engine) sound_ = engine->FindOrCreateSoundRes(f[11], false);
    soundLoops_ = LeadingInt(f[12]) != 0;
    return true;
}

void UIIndicator::UpdateLayout() {
    HudElement::UpdateLayout();
    int32_t x = x_, y = y_;
    const int32_t w = frameWidth_, h = frameHeight_;
    // The anchor says which point of the frame sits on (x_, y_): 0 is the middle of the top edge,
    // then clockwise by corners and edge middles to 7, the top-left corner; other values centre
    // it. A 40 x 20 frame at (100, 100) with anchor 3, bottom right, starts at (60, 80).
    switch (anchor_) {
    case 0: x -= Half(w); break;
    case 1: x -= w; break;
    case 2: x -= w, y -= Half(h); break;
    case 3: x -= w, y -= h; break;
    case 4: x -= Half(w), y -= h; break;
    case 5: y -= h; break;
    case 6: y -= Half(h); break;
    case 7: break;
    default: x -= Half(w), y -= Half(h); break;
    }
    const plat::Point at{x, y};
    SetPosition(&at);
}

void UIIndicator::Update() {
    HudGame& game = TheHudGame();
    GEngine* engine = game.Resources();
    const bool playing = engine && soundInstance_ && !engine->IsSoundDone(soundInstance_);
    if (!IsVisible()) {
        if (playing) {
            engine->StopSound(soundInstance_, 0);
            soundStarted_ = 0;
        }
        // Zero lets the frame step at once when the element is shown again.
        nextFrameTime_ = 0.0f;
        return;
    }
    // soundStarted_ keeps a sound that has played to its end from starting again on the next
    // update.
    if (!playing && sound_ && !soundStarted_ && engine) {
        char name[48];
        std::snprintf(name, sizeof name, "ui_indicator_sound%d", ElementId());
        soundInstance_ = engine->FindOrCreateSound(sound_, name);
        engine->PlaySound(soundInstance_, soundLoops_, nullptr);
        soundStarted_ = 1;
    }
    const float now = game.GameTime();
    if (nextFrameTime_ < now && frameTime_ > 0.0f) {
        // After the last of 4 frames, number 3, a looping strip goes to 0 and one that does not
        // loop stays on 3.
        if (++currentFrame_ >= frameCount_) currentFrame_ = loops_ ? 0 : frameCount_ - 1;
        nextFrameTime_ = now + frameTime_;
    }
}

void UIIndicator::DrawFrameAt(const plat::Point& at) {
    GEngine* engine = TheHudGame().Engine();
    if (!engine || !sprites_[0] || currentFrame_ < 0 || currentFrame_ >= frameCount_) return;
    const ResourceHandle strip = Sprite(currentSprite_);
    if (!strip) return;
    // Frames lie side by side: frame 2 of width 40 is cut from x 80 to 120.
    const plat::Rect frame{currentFrame_ * frameWidth_, 0, (currentFrame_ + 1) * frameWidth_, frameHeight_};
    engine->BlitSprite(engine->screenSprite, strip, &at, &frame);
}

plat::Point UIIndicator::CaptionPoint(const plat::Point& at) const {
    const int32_t w = frameWidth_, h = frameHeight_;
    // For a 40 x 20 frame at (100, 100) and a 20 x 10 box this gives (110, 105) before the offset.
    if (textAlign_ == 2)
        return {at.x + Half(w) - Half(textBox_.right) + textOffset_.x,
                at.y + Half(h) - Half(textBox_.bottom) + textOffset_.y};
    if (textAlign_ == 0) return {at.x + textOffset_.x, at.y + textOffset_.y};
    // Here the x offset counts to the left, but the y offset still counts downwards.
    return {at.x + w - textOffset_.x, at.y + h + textOffset_.y};
}

void UIIndicator::DrawText(const plat::Point& at) {
    GEngine* engine = TheHudGame().Engine();
    if (!engine || !font_ || !textSprite_) return;
    textCache_.Render(*engine, textSprite_, *font_, text_, textBox_, textAlign_, 1);
    textCache_.BlitAt(*engine, engine->screenSprite, CaptionPoint(at));
}

void UIIndicator::Draw() {
    if (!IsVisible()) return;
    const plat::Point at = GetPosition();
    DrawFrameAt(at);
    if (font_) DrawText(at);
}
