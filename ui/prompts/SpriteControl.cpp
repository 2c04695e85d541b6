/*
 * Implements the basic control of a prompt: a rectangle showing a sprite, one frame of a sprite
 * strip or a plain colour. LoadProps reads it from a line of text, moves it from layout to screen
 * coordinates and binds fields to prompt variables, and SaveProps writes the same fields back.
 * Update then syncs the bindings while the owning prompt is on top, and Draw paints the result.
 * Mouse handlers share focus and capture with the other controls through the prompt state, and in
 * edit mode they let the control be dragged and resized.
 */
#include "ui/prompts/SpriteControl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <strings.h>

#include "game/app/PromptMusic.h"
#include "platform/clock.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PropText.h"

using namespace proptext;

// Without an engine or a sprite handle the default size is returned, so callers needn't test for
// either.
GameSize PromptSpriteSize(ResourceHandle sprite) {
    GameSize size;
    if (GEngine* engine = PromptEngine(); engine && sprite) engine->GetSpriteSize(sprite, &size);
    return size;
}

// For a command message the first argument is really a pointer to text. The pointer is passed on
// without a copy, so it must stay valid while the message is handled.
const char* ControlCommandText(uint32_t code, uintptr_t argument1) {
    if (code != kControlCommand || !argument1) return nullptr;
    return reinterpret_cast<const char*>(argument1);
}

SpriteControl::SpriteControl(const plat::Point& position) : UIElement(position) {
    rect = {position.x, position.y, position.x + 1, position.y + 1};
}

SpriteControl::~SpriteControl() {
    PromptState& state = ThePromptState();
    // The shared state holds bare pointers to controls. Each one that names this control is
    // cleared, or later mouse and edit code would use a destroyed object.
    if (state.focus == this) state.focus = nullptr;
    if (state.capture == this) state.capture = nullptr;
    if (state.propertyTarget == this) state.propertyTarget = nullptr;
    if (prompt) prompt->RemoveControl(this);
}

// The layout is centred on the screen: one 200 pixels wider than the layout shifts everything
// right by 100. Without engine globals the offset is zero.
plat::Point SpriteControl::ScreenOffset() {
    const int32_t w = gEngineGlobals ? gEngineGlobals->gameWidth : kLayoutWidth;
    const int32_t h = gEngineGlobals ? gEngineGlobals->gameHeight : kLayoutHeight;
    return {(w - kLayoutWidth) / 2, (h - kLayoutHeight) / 2};
}

plat::Point SpriteControl::LayoutToScreen(int32_t x, int32_t y) {
    const int32_t w = gEngineGlobals ? gEngineGlobals->gameWidth : kLayoutWidth;
    const int32_t h = gEngineGlobals ? gEngineGlobals->gameHeight : kLayoutHeight;
    const plat::Point offset = ScreenOffset();
    // The sum is made in 64 bits so that a large coordinate can't overflow. The result is then
    // held on the screen, and the inner max keeps the upper limit from falling below zero, which
    // clamp doesn't allow.
    const int64_t sx = static_cast<int64_t>(x) + offset.x, sy = static_cast<int64_t>(y) + offset.y;
    return {static_cast<int32_t>(std::clamp<int64_t>(sx, 0, std::max(0, w - 1))),
            static_cast<int32_t>(std::clamp<int64_t>(sy, 0, std::max(0, h - 1)))};
}

// Returns 0 for missing text, an unclosed group or too few words, before a field has been changed,
// and 1 once the control is filled.
int32_t SpriteControl::LoadProps(const char* text, int32_t version) {
    // A plain sprite's line holds its fields in their own group, as the kinds built on it do.
    std::string fields = text ? text : "";
    if (const size_t first = fields.find_first_not_of(" \t"); first != std::string::npos && fields[first] == '(') {
        std::string before, inner, rest;
        if (!SplitEnclosed(fields, '(', ')', before, inner, rest)) return 0;
        fields = inner;
    }
    const std::vector<std::string> words = Words(fields);
    // Older versions have shorter lines: 10 words before version 2, 12 in version 2 and 13 after.
    // Extra words on an old line are still read, and absent ones get the fallbacks given below.
    const size_t need = version < 2 ? 10 : version == 2 ? 12 : 13;
    if (!text || words.size() < need) return 0;
    // Positions count from 1 here, whereas the words array counts from 0.
    auto word = [&](size_t n, const char* fallback) {
        return n <= words.size() ? words[n - 1] : std::string(fallback);
    };
    frameCount = ToInt(word(11, "1"));
    frameSource.Assign(word(12, "0").c_str());
    // A leading # names a variable that drives the frame. It isn't synced yet, so the initial
    // frame is the one the control holds at this moment.
    if (frameSource.Text()[0] == '#') {
        AddBinding(frameSource.Text() + 1, PromptVarSlot::Integer(&frame), false);
        initialFrame = frame;
    } else {
        frame = initialFrame = ToInt(frameSource.Text());
    }
    saveWithPrompt = ToInt(word(13, "1")) != 0 ? 1 : 0;
    name.Assign(words[0].c_str());
    // Coordinates far off any screen are held where arithmetic on them stays exact.
    auto coordinate = [](const std::string& w) { return std::clamp(ToInt(w), -kCoordinateLimit, kCoordinateLimit); };
    const int32_t left = coordinate(words[1]), top = coordinate(words[2]), right = coordinate(words[3]),
                  bottom = coordinate(words[4]);
    const plat::Point at = LayoutToScreen(left, top);
    // The layout rectangle is set first to fix the width and height; SetPosition then moves it to
    // the screen position and keeps that size.
    SetRect(left, top, right, bottom);
    SetPosition(&at);
    // Red sits in the low byte, so the words 255 0 0 give 0x0000FF. SaveProps takes the bytes
    // apart in the same order.
    colour = static_cast<uint32_t>((ToInt(words[7]) & 0xFF) << 16 | (ToInt(words[6]) & 0xFF) << 8 |
                                   (ToInt(words[5]) & 0xFF));
    spriteName.Assign(words[8].c_str());
    if (spriteName.Text()[0] == '#')
        AddBinding(spriteName.Text() + 1, PromptVarSlot::Sprite(&sprite), true);
    else
        ResolveSprite();
    // Four zeros ask for the sprite's own size at the place already set, and without a sprite the
    // rectangle becomes empty.
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        const int32_t w = sprite ? sourceRect.right - sourceRect.left : 0;
        const int32_t h = sprite ? sourceRect.bottom - sourceRect.top : 0;
        SetRect(x_, y_, x_ + w, y_ + h);
    }
    visible_ = ToInt(words[9]) != 0 ? 1 : 0;
    return 1;
}

void SpriteControl::SaveProps(Str& text) {
    const plat::Point offset = ScreenOffset();
    char buffer[160];
    // Taking the screen offset off again restores layout coordinates: with an offset of 100, a
    // left edge at 140 is saved as 40.
    std::snprintf(buffer, sizeof buffer, " %d %d %d %d %u %u %u ", rect.left - offset.x, rect.top - offset.y,
                  rect.right - offset.x, rect.bottom - offset.y, colour & 0xFF, colour >> 8 & 0xFF,
                  colour >> 16 & 0xFF);
    std::string out = "(";
    out += name.Text();
    out += buffer;
    out += spriteName.Text();
    std::snprintf(buffer, sizeof buffer, " %d %d ", visible_ ? 1 : 0, frameCount);
    out += buffer;
    // The source text is saved, not the current frame, so a # binding survives and a frame set by
    // command doesn't.
    out += frameSource.Text();
    std::snprintf(buffer, sizeof buffer, " %d)", saveWithPrompt);
    out += buffer;
    text.Append(out.c_str());
}

void SpriteControl::ResolveSprite() {
    GEngine* engine = PromptEngine();
    // An empty name or "0" means no sprite. The zero handle then makes Draw fill the rectangle
    // with the colour instead.
    if (engine && !spriteName.IsEmpty() && strcasecmp(spriteName.Text(), "0") != 0) {
        sprite = engine->FindOrCreateSprite(spriteName.Text(), true);
        const GameSize size = PromptSpriteSize(sprite);
        sourceRect = {0, 0, size.width, size.height};
    } else {
        sprite = 0;
    }
}

void SpriteControl::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    rect = {left, top, right, bottom};
}

void SpriteControl::SetSourceRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    sourceRect = {left, top, right, bottom};
}

void SpriteControl::SetPosition(const plat::Point* point) {
    if (!point) return;
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    x_ = point->x;
    y_ = point->y;
    // A place from a script may lie at the edge of the range: the far edges stop there.
    const auto edge = [](int32_t at, int32_t size) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{at} + size, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    // The old size is kept while the corner moves, and x_ and y_ always match the rectangle's left
    // and top after this call.
    rect = {x_, y_, edge(x_, w), edge(y_, h)};
}

int32_t SpriteControl::FrameWidth() const {
    const GameSize size = PromptSpriteSize(sprite);
    // Frames lie side by side at equal width, so a strip 256 wide with 4 frames gives 64. A count
    // of zero or less is treated as 1 to avoid dividing by zero.
    return size.width / std::max(1, frameCount);
}

bool SpriteControl::EditingThis() const {
    return PromptEditMode() && editable;
}

void SpriteControl::Draw() {
    GEngine* engine = PromptEngine();
    // In edit mode a hidden control is still drawn, as it couldn't be found and edited otherwise.
    if (!engine || !(IsVisible() || EditingThis())) return;
    if (sprite) {
        const GameSize size = PromptSpriteSize(sprite);
        const int32_t width = FrameWidth();
        // With a frame width of 64, frame 2 is read from 128 to 192.
        sourceRect = {frame * width, 0, (frame + 1) * width, size.height};
        // A frame off the strip draws nothing.
        const bool onStrip = frame >= 0 && frame < std::max(1, frameCount) && width > 0;
        if (onStrip) {
            // The rectangle is compared with the whole sprite, not one frame, so a strip shown at
            // single frame size goes through the stretching call.
            if (rect.right - rect.left == size.width && rect.bottom - rect.top == size.height) {
                const plat::Point at{x_, y_};
                engine->BlitSprite(PromptScreen(), sprite, &at, &sourceRect);
            } else {
                engine->StretchBlitSprite(PromptScreen(), sprite, &rect, &sourceRect);
            }
        }
    } else if (colour != kNoFill) {
        engine->FillSprite(PromptScreen(), EngineColour(colour), &rect, 1.0f);
    }
    if (EditingThis() && FocusControl() == this) {
        // The marching outline of the control being edited.
        int32_t phase = static_cast<int32_t>(plat::timeGetTime() / 62 % 8);
        // Of eight steps along the edge, one is painted black, one white and the rest are left
        // out. The start moves on every 62 milliseconds, which makes the dots travel.
        auto dot = [&](int32_t px, int32_t py) {
            if (phase == 0 || phase == 4) {
                const plat::Rect pixel{px, py, px + 1, py + 1};
                engine->FillSprite(PromptScreen(), phase == 0 ? 0x000000 : 0xFFFFFF, &pixel, 1.0f);
            }
            phase = (phase + 1) % 8;
        };
        // The four edges are walked in one clockwise round, because the lambda carries its phase
        // on from one edge to the next and the pattern would break at the corners otherwise.
        for (int32_t px = rect.left; px < rect.right; ++px)
            dot(px, rect.top);
        for (int32_t py = rect.top; py < rect.bottom; ++py)
            dot(rect.right - 1, py);
        for (int32_t px = rect.right - 1; px >= rect.left; --px)
            dot(px, rect.bottom - 1);
        for (int32_t py = rect.bottom - 1; py >= rect.top; --py)
            dot(rect.left, py);
    }
}

EPrompt* SpriteControl::OwningPrompt() const {
    if (prompt) return prompt;
    return container ? container->prompt : nullptr;
}

void SpriteControl::Update() {
    if (!IsVisible()) return;
    if (container && !container->IsVisible()) return;
    EPrompt* owner = OwningPrompt();
    // Controls of a prompt lying under another one don't exchange values, so a covered screen
    // can't change the game set-up.
    if (!owner || ThePromptHost().TopPrompt() != owner) return;
    for (auto& binding : bindings)
        binding->Sync();
}

// Syncs at once, without the visibility and top prompt checks that Update makes.
void SpriteControl::RefreshBindings() {
    for (auto& binding : bindings)
        binding->Sync();
}

void SpriteControl::AddBinding(const char* variable, PromptVarSlot slot, bool syncNow) {
    // The slot points into the control's own fields, so the binding must not outlive the control;
    // keeping it in this list ties the two together.
    bindings.push_back(std::make_unique<ControlBinding>(variable, slot));
    if (syncNow) bindings.back()->Sync();
}

void SpriteControl::PlayControlSound(const char* soundName) {
    if (IsVisible()) PlayPromptSound(soundName);
}

bool SpriteControl::RunBaseCommand(const char* text) {
    std::string command = text ? text : "", argument;
    // The text splits at the first blank, and all that follows is the argument: "setframe 3" gives
    // setframe and 3. False tells the caller that the word isn't one of these commands.
    if (const size_t blank = command.find(' '); blank != std::string::npos) {
        argument = command.substr(blank + 1);
        command.resize(blank);
    }
    command = Trim(command);
    if (EqualNoCase(command, "show")) {
        Show();
    } else if (EqualNoCase(command, "hide")) {
        Hide();
    } else if (EqualNoCase(command, "setsprite")) {
        spriteName.Assign(argument.c_str());
        ResolveSprite();
    } else if (EqualNoCase(command, "setframes")) {
        frameCount = ToInt(argument);
        ResolveSprite();
    } else if (EqualNoCase(command, "setframe")) {
        frame = ToInt(argument);
        ResolveSprite();
    } else {
        return false;
    }
    return true;
}

void SpriteControl::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t) {
    if (const char* text = ControlCommandText(code, argument1)) RunBaseCommand(text);
}

bool SpriteControl::IsCaptured() const {
    return CaptureControl() == this;
}

int32_t SpriteControl::HitTest(const plat::Point* point) {
    // The capturing control accepts every point, which keeps a drag going when the pointer leaves
    // it. While another control has the capture this one accepts none.
    if (IsCaptured()) return 1;
    if (CaptureControl() || !IsVisible() || !point) return 0;
    // The right and bottom edges count as inside, so a control from 10 to 20 is also hit at 20.
    return point->x >= rect.left && point->x <= rect.right && point->y >= rect.top && point->y <= rect.bottom;
}

int32_t SpriteControl::OnLButtonDown(const plat::Point* point) {
    if (!HitTest(point)) return 0;
    PromptState& state = ThePromptState();
    // In mouseFlags the left button is 1, the middle 2 and the right 4. Capture is taken only when
    // it is free.
    mouseFlags |= 1;
    if (!state.capture) state.capture = this;
    dragOffset = {point->x - x_, point->y - y_};
    return 1;
}

int32_t SpriteControl::OnMButtonDown(const plat::Point* point) {
    if (!HitTest(point)) return 0;
    // With the left button already held, the starting point and rectangle are kept, so a move in
    // progress doesn't jump.
    if (!(mouseFlags & 1)) {
        dragOffset = {point->x - x_, point->y - y_};
        dragRect = rect;
    }
    mouseFlags |= 2;
    return 1;
}

int32_t SpriteControl::OnRButtonDown(const plat::Point* point) {
    if (!HitTest(point)) return 0;
    mouseFlags |= 4;
    return 1;
}

int32_t SpriteControl::OnLButtonUp(const plat::Point* point) {
    if (!HitTest(point)) {
        mouseFlags &= ~1;
        return 0;
    }
    // Focus is given only when the press also began here. A captured control passes the hit test
    // at any point, so capture is released even if the button comes up elsewhere.
    if (mouseFlags & 1) {
        PromptState& state = ThePromptState();
        state.focus = this;
        mouseFlags &= ~1;
        if (state.capture == this) state.capture = nullptr;
    }
    return 1;
}

int32_t SpriteControl::OnMButtonUp(const plat::Point* point) {
    mouseFlags &= ~2;
    return HitTest(point) ? 1 : 0;
}

int32_t SpriteControl::OnRButtonUp(const plat::Point* point) {
    if (!HitTest(point)) {
        mouseFlags &= ~4;
        return 0;
    }
    if (mouseFlags & 4) {
        ThePromptState().focus = this;
        mouseFlags &= ~4;
    }
    return 1;
}

int32_t SpriteControl::OnMouseMove(const plat::Point* point) {
    if (!EditingThis() || !point) return 0;
    if (HitTest(point)) ThePromptHost().SetStatusLabelText(name.Text());
    if (FocusControl() == this && IsCaptured()) {
        // The left button alone moves the control, the middle alone resizes it, and both together
        // do nothing.
        if ((mouseFlags & 3) == 1) {
            const plat::Point to{point->x - dragOffset.x, point->y - dragOffset.y};
            SetPosition(&to);
        } else if ((mouseFlags & 3) == 2) {
            ResizeTo(point);
        }
    }
    return 0;
}

void SpriteControl::ResizeTo(const plat::Point* point) {
    if (!point) return;
    // Work starts from the rectangle saved at the press, not the current one, so repeated moves
    // don't add up.
    const plat::Rect d = dragRect;
    const int32_t h = (d.right - d.left) / 2, v = (d.bottom - d.top) / 2;
    // The sign of c tells which half was grabbed, and m is the distance moved since. For a
    // rectangle from 0 to 100 grabbed at 80 and pulled 10 right, the edges become -10 and 110;
    // grabbed at 20, they become 10 and 90.
    const plat::Point c{dragOffset.x - h, dragOffset.y - v};
    const plat::Point m{point->x - d.left - dragOffset.x, point->y - d.top - dragOffset.y};
    plat::Rect r = d;
    if (c.x >= 0) {
        r.right += m.x;
        r.left -= m.x;
    } else {
        r.left += m.x;
        r.right -= m.x;
    }
    if (c.y >= 0) {
        r.bottom += m.y;
        r.top -= m.y;
    } else {
        r.top += m.y;
        r.bottom -= m.y;
    }
    // Pulling past the centre turns the edges round, so they are swapped, and a size of zero is
    // opened to two pixels to leave something to grab.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left == r.right) --r.left, ++r.right;
    if (r.top == r.bottom) --r.top, ++r.bottom;
    SetRect(r.left, r.top, r.right, r.bottom);
    const plat::Point at{r.left, r.top};
    // The rectangle is already right; this call brings x_ and y_ into line with its new corner.
    SetPosition(&at);
}

void SpriteControl::EditProperty(const char*) {}
