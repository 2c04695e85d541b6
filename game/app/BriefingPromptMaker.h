#pragma once
// The briefing prompt as the HUD opens it: the prompt screens install the
// makers at start, and the mission status element calls them without knowing
// the prompt classes. Without makers nothing opens.
#include <cstdint>

#include "game/data/Str.h"

class PromptBase;

// The objectives page of the mission text the server sends: its summary
// header and count objective summaries, over the career's objectives table.
Str BuildMissionPageText(const uint8_t* header, const uint8_t* summaries, uint32_t count, bool final);
// The current mission's result on the host: 0 undecided, 1 success, 2 failure.
int32_t CurrentMissionResult();

// The text of the objectives form; null when no maker is installed.
using ObjectivesPromptMaker = PromptBase* (*)(const char* text);
// The result form: result 1 success, 2 failure; buttons only on the host.
using ResultPromptMaker = PromptBase* (*)(uint32_t result, const char* text, bool host, bool networkGame);
void SetBriefingPromptMakers(ObjectivesPromptMaker objectives, ResultPromptMaker result);
PromptBase* MakeObjectivesPrompt(const char* text);
PromptBase* MakeResultPrompt(uint32_t result, const char* text, bool host, bool networkGame);

// The first argument of a prompt code that came from the host over the
// network, so that a prompt can tell it from its own buttons and questions.
inline constexpr uintptr_t kPromptCodeFromHost = 0x484F5354;
// Posts the host's code to the prompt stack with that mark.
void PostHostPromptCode(const class RegisteredObject* stack, uint32_t code);
