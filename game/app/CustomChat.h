#pragma once
// The custom chat lines file ("CustomChat.dat") as text: "{", one
// tab-separated line per filled slot (page + 20, slot, name, text, sound,
// send-to code), "}". A text field "NONE" stands for an empty one.
// CustomChatFile.h reads and writes it through open files.
#include <cstddef>
#include <string>

#include "game/app/CustomChatLine.h"

// Lines are read at most this many characters at a time; the rest of a longer line is a line of its own.
inline constexpr size_t kCustomChatLineChars = 2999;
// A file is read up to about this size.
inline constexpr size_t kCustomChatMaxFileSize = 1 << 20;

// Empties the texts of slots 1 to 9 of every page (slot 0 is left alone), then
// reads lines up to the end of the data or a line beginning with "}". Lines of
// pages 0 to 4 and slots 1 to 9 are stored; a bad line is skipped and reading
// goes on. Returns null when every line was good, else the text of the last
// fault: "Invalid Send Destination" (a code outside 0 to 8) or "Invalid button"
// (no slot field). table holds kCustomChatLines lines.
const char* ReadCustomChat(CustomChatLine* table, const char* data, size_t size);

// The file's text for the table: every slot 1 to 9 whose name and text are both
// set, numbered from 1 within its page; an empty sound is written as the
// string-table text of "cc_none_text". Tabs and line ends inside a field are
// written as blanks, so one field cannot break the lines apart.
std::string WriteCustomChat(const CustomChatLine* table);
