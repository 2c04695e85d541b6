#pragma once
// The two line forms that build prompt screens: a "prompt" line makes a
// prompt of a named class, and each "promptctrl" line one control of a named
// kind. Both tables keep their order; a class whose issue has not registered
// it yet is made as a plain generic prompt answering its own class name.
#include <cstdint>
#include <string>

#include "engine/GEngine.h"

class EPrompt;
class SpriteControl;
class UIElement;

// Makes a prompt of a class from the panel size, background and fill colour
// (no buttons, pausing); the creator may use its own construction.
using PromptClassMaker = EPrompt* (*)(const char* background, GameSize size, uint32_t fillColour);
// Replaces the maker of a class of the table; false for a name not in it.
bool RegisterPromptClass(const char* className, PromptClassMaker maker);
// The class names in the order they are tested.
int32_t PromptClassCount();
const char* PromptClassName(int32_t index);

// The prompt of the line (class, name, background, left, top, right, bottom,
// colour, keep-underlying, music), initialised; null when the line fails.
EPrompt* PromptFactory(const char* line);
// The control of the line (kind, version, x, y, "(" properties ")"), loaded;
// null when the line fails.
SpriteControl* ControlFactory(const char* line);
inline constexpr int32_t kControlKindCount = 11;
const char* ControlKindName(int32_t index);

// A container's element made from the container and its parameter; the
// game lists and the lobbies' lists register theirs. Null for none.
using ContainerElementMaker = UIElement* (*)(SpriteControl& container, const char* parameter);
void RegisterContainerType(const char* type, ContainerElementMaker maker);
ContainerElementMaker FindContainerType(const char* type);

// The value with exactly that many decimals, truncated toward zero; at most 9 decimals.
std::string FormatFixed(float value, int32_t decimals);

// The notify code of a name ("consolecmd", "xedit", "promptcmd",
// "controlcmd"), else the text read as a decimal number.
int32_t PromptCodeFromName(const char* text);
// The code's name, else the code in decimal.
std::string PromptCodeName(int32_t code);

// Installs the factories behind the console's "prompt" and "promptctrl".
void InstallPromptCommands();
