#pragma once
// The prompt editor's writer: the script that rebuilds a prompt, one
// "prompt" line and one "promptctrl" line per saved control. A line that
// would not read back as written is refused, and with it the whole script,
// so that a saved script never loses a control and never runs anything but
// its own lines when it is read.
#include <string>

class EPrompt;

// 1 to 64 letters, digits or "_": the names a script may be saved under.
bool IsPromptScriptName(const char* name);

// The script's text (LF line ends); false with the reason, naming the
// control, when a line would not read back as written.
bool BuildPromptScript(EPrompt& prompt, std::string& script, std::string& reason);
