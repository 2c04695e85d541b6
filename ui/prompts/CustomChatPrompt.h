#pragma once
// The custom chat editor: its text fields and destination lists are bound to
// the chat lines through the "custchat_" variables; the prompt only shows
// each destination list at the line's stored destination as it is added.
#include "ui/prompts/EPrompt.h"

class CustomChatPrompt : public EPrompt {
public:
    CustomChatPrompt(const char* background, GameSize size, uint32_t fillColour);
    const char* GetClassName() const override { return "CustomChatPrompt"; }
    int32_t AddControl(SpriteControl* control) override;
};
