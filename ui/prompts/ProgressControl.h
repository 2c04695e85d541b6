#pragma once
// "progress" draws a framed bar filled in proportion to a value and a
// maximum; "vfsprite" is a sprite whose shown frame follows a prompt variable.
#include "ui/prompts/SpriteControl.h"

class ProgressControl : public SpriteControl {
public:
    using SpriteControl::SpriteControl;
    void Draw() override;
    const char* GetKind() const override { return "progress"; }
    void SaveProps(Str& out) override;
    int32_t LoadProps(const char* properties, int32_t version) override;

    uint32_t frameColour = 0;
    uint32_t barColour = 0;
    uint32_t backgroundColour = 0;
    int32_t value = 0;
    int32_t maximum = 0;
};

class VarFrameSpriteControl : public SpriteControl {
public:
    using SpriteControl::SpriteControl;
    const char* GetKind() const override { return "vfsprite"; }
    void SaveProps(Str& out) override;
    int32_t LoadProps(const char* properties, int32_t version) override;

    Str frameVariable;
};
