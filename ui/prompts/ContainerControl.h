#pragma once
// The control that places one ready-made element of another part of the
// game inside a prompt (a game or player list, a chat log, the chat entry, a
// status list), chosen by a type word and given a parameter text. It gives
// the element its area, forwards input, updates and drawing to it, and owns
// it; a shared chat window lives while any container shows it.
#include <memory>

#include "game/data/ChatOwner.h"
#include "ui/prompts/SpriteControl.h"

class ContainerControl : public SpriteControl, public ChatOwner {
public:
    explicit ContainerControl(const plat::Point& position) : SpriteControl(position) {}
    ~ContainerControl() override;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMButtonDown(const plat::Point* point) override;
    int32_t OnRButtonDown(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    int32_t OnMButtonUp(const plat::Point* point) override;
    int32_t OnRButtonUp(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void Update() override;
    void Hide() override;
    void Show() override;
    void SetPosition(const plat::Point* point) override;
    void Draw() override;
    const char* GetKind() const override { return "container"; }
    void SaveProps(Str& text) override;
    int32_t LoadProps(const char* text, int32_t version) override;

    // Replaces the element by one of the type.
    void SetType(const char* type);
    UIElement* Element() const { return element_; }

    // What the placed chat elements ask of their control.
    plat::Rect GetArea() const override { return rect; }
    bool HasKeyboardFocus() const override;
    bool IsPointOver(const plat::Point& point) const override;
    bool OtherControlHoldsMouse() const override;
    void PostChatLine(std::unique_ptr<ChatSendRecord> record) override;

    // The shared chat windows across screen changes: detached, a window outlives the containers that show
    // it (they let go of it) until a container shows it again; destroyed, it goes with its containers' hold.
    static void DetachSharedChats();
    static void DestroySharedChat(bool lobby);

    Str type;
    Str parameter;

private:
    void DropElement();
    bool Editing() const;
    int32_t ForwardPoint(int32_t (UIElement::*operation)(const plat::Point*), int32_t own, const plat::Point* point);

    UIElement* element_ = nullptr;
    bool shared_ = false;
};
