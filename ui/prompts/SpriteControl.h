#pragma once
// The base of every control of a generic prompt and the control kind
// "sprite": a rectangle that shows one frame of a horizontal strip of frames,
// or a solid colour. It carries what all kinds share: the name, the area, the
// property text of its "promptctrl" line, the bindings to prompt variables,
// the text commands, and the mouse handling that gives the keyboard focus and
// lets the editor drag and resize controls.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/GResource.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"
#include "ui/prompts/ControlBinding.h"

class EPrompt;
class SpriteControl;

// The code of a text command sent to a control: argument 1 is the command's
// text (zero-terminated), argument 2 its length.
inline constexpr uint32_t kControlCommand = 100004;

class SpriteControl : public UIElement {
public:
    static constexpr uint32_t kNoFill = 0xFF00FF;
    static constexpr int32_t kLayoutWidth = 800;
    static constexpr int32_t kLayoutHeight = 600;
    static constexpr int32_t kCoordinateLimit = 32767;

    explicit SpriteControl(const plat::Point& position);
    ~SpriteControl() override;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMButtonDown(const plat::Point* point) override;
    int32_t OnRButtonDown(const plat::Point* point) override;
    int32_t OnXButton1Down(const plat::Point*) override { return 0; }
    int32_t OnXButton2Down(const plat::Point*) override { return 0; }
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnWheelUp(const plat::Point*) override { return 0; }
    int32_t OnWheelDown(const plat::Point*) override { return 0; }
    int32_t OnLButtonUp(const plat::Point* point) override;
    int32_t OnMButtonUp(const plat::Point* point) override;
    int32_t OnRButtonUp(const plat::Point* point) override;
    int32_t OnXButton1Up(const plat::Point*) override { return 0; }
    int32_t OnXButton2Up(const plat::Point*) override { return 0; }
    int32_t OnKeyDown(uint32_t, uint32_t) override { return 0; }
    int32_t OnKeyUp(uint32_t, uint32_t) override { return 0; }
    // The editor's control keys.
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void Update() override;
    void OnPreferencesChanged() override {}
    void SetPosition(const plat::Point* point) override;
    void Draw() override;

    bool IsCaptured() const;
    virtual const char* GetKind() const { return "sprite"; }
    virtual void ResolveSprite();
    virtual void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void SetSourceRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The editor's requests from a property sheet; nothing for most kinds.
    virtual void EditProperty(const char* text);
    virtual int32_t HitTest(const plat::Point* point);
    virtual void ResizeTo(const plat::Point* point);
    virtual void Enable() {}
    virtual void Disable() {}
    virtual bool IsEnabled() const { return true; }
    // Appends the control's property text.
    virtual void SaveProps(Str& text);
    // 1 on success, 0 when the text does not hold the kind's words.
    virtual int32_t LoadProps(const char* text, int32_t version);
    virtual void OnAdded() {}

    // Plays a prompt sound while the control is visible.
    void PlayControlSound(const char* name);
    // Syncs every binding now, whoever is on top.
    void RefreshBindings();
    void AddBinding(const char* variable, PromptVarSlot slot, bool syncNow);
    int32_t BindingCount() const { return static_cast<int32_t>(bindings.size()); }

    // The prompt whose top-ness decides whether bindings sync: the control's
    // own, or its container's.
    EPrompt* OwningPrompt() const;
    // A screen position from 800 x 600 layout coordinates, and back.
    static plat::Point LayoutToScreen(int32_t x, int32_t y);
    static plat::Point ScreenOffset();

    // Fields, in the order the property text and the editor know them.
    SpriteControl* container = nullptr;
    EPrompt* prompt = nullptr;
    int32_t editable = 1;
    int32_t saveWithPrompt = 0;
    uint8_t mouseFlags = 0;
    plat::Point dragOffset{0, 0};
    plat::Rect dragRect{0, 0, 0, 0};
    int32_t deletePending = 0;
    plat::Rect rect{0, 0, 0, 0};
    plat::Rect sourceRect{0, 0, 0, 0};
    ResourceHandle sprite = 0;
    Str spriteName;
    uint32_t colour = 0x7F7F7F;
    Str name;
    std::vector<std::unique_ptr<ControlBinding>> bindings;
    int32_t frameCount = 1;
    int32_t initialFrame = 0;
    int32_t frame = 1;
    Str frameSource;
    int32_t tabStop = 0;

protected:
    // The text commands of every kind: false when the word is not the base's.
    bool RunBaseCommand(const char* text);
    // The width of one frame; a frame count below 1 counts as 1.
    int32_t FrameWidth() const;
    bool EditingThis() const;
};

// The command text of a control-command message; null for any other form.
const char* ControlCommandText(uint32_t code, uintptr_t argument1);
