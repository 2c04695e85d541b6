#pragma once
// The base of every screen element and of every object that takes posted
// messages and network messages. An element is a visible flag and a position;
// it owns no children.
#include <cstdint>

#include "engine/RegisteredObject.h"
#include "platform/types.h"

// A registered object that also takes the network layer's messages.
class MessageTarget : public RegisteredObject {
public:
    MessageTarget() = default;
    ~MessageTarget() override = default;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    // The network layer hands queued messages over in arrival order.
    virtual void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type,
                              const uint8_t* payload, uint32_t payloadLength, uintptr_t connection, uint32_t port);
};

class UIElement : public MessageTarget {
public:
    UIElement() = default;
    explicit UIElement(const plat::Point& position) : x_(position.x), y_(position.y) {}
    ~UIElement() override = default;

    // Input slots: a non-zero result ends the search for a taker.
    virtual int32_t OnLButtonDown(const plat::Point* point);
    virtual int32_t OnMButtonDown(const plat::Point* point);
    virtual int32_t OnRButtonDown(const plat::Point* point);
    virtual int32_t OnXButton1Down(const plat::Point* point);
    virtual int32_t OnXButton2Down(const plat::Point* point);
    virtual int32_t OnMouseMove(const plat::Point* point);
    virtual int32_t OnWheelUp(const plat::Point* point);
    virtual int32_t OnWheelDown(const plat::Point* point);
    virtual int32_t OnLButtonUp(const plat::Point* point);
    virtual int32_t OnMButtonUp(const plat::Point* point);
    virtual int32_t OnRButtonUp(const plat::Point* point);
    virtual int32_t OnXButton1Up(const plat::Point* point);
    virtual int32_t OnXButton2Up(const plat::Point* point);
    virtual int32_t OnKeyDown(uint32_t key, uint32_t flags);
    virtual int32_t OnKeyUp(uint32_t key, uint32_t flags);
    virtual int32_t OnChar(uint32_t character, uint32_t flags);
    virtual void Update();
    virtual void OnPreferencesChanged();
    virtual void Hide();
    virtual void Show();
    virtual void SetPosition(const plat::Point* point);
    virtual void Draw();
    virtual int32_t Reserved(uintptr_t first, uintptr_t second);

    bool IsVisible() const { return visible_ != 0; }
    plat::Point GetPosition() const { return {x_, y_}; }
    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }

protected:
    uint32_t visible_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
};
