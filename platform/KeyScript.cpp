/*
 * Turns a comma-separated script into key, mouse, typing, screenshot and quit items and hands them
 * out when their frame comes. Parse fills presses_ and, under the same index, states_, where due 0
 * means the frame is not known yet. Items with a fixed frame are due from the start, while a
 * relative one is armed when the item before it is handed out and then counts frames, waits for a
 * heard line or waits for a file. The caller passes lines to Hear, looks for the paths from
 * AwaitedFiles and reports them to FileFound, and asks TakeDueItems with the current frame.
 */
#include "platform/keyscript.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/constants.h"

namespace plat {

namespace {

struct NamedKey {
    const char* name;
    uint32_t key;
};
// Names must be lower case here, because ParseKey lowers its input before comparing.
constexpr NamedKey kNamedKeys[] = {{"left", plat::VK_LEFT},
                                   {"right", plat::VK_RIGHT},
                                   {"up", plat::VK_UP},
                                   {"down", plat::VK_DOWN},
                                   {"escape", plat::VK_ESCAPE},
                                   {"space", plat::VK_SPACE},
                                   {"enter", plat::VK_RETURN},
                                   {"backspace", plat::VK_BACK},
                                   {"tab", plat::VK_TAB},
                                   // Held with another key, as "hold shift" before it.
                                   {"shift", plat::VK_SHIFT}};

// Strips blanks and tabs; a line break is not removed.
std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A whole decimal number from 1 to the cap, or -1.
int ParseFrame(const std::string& digits) {
    // Seven digits stay below ten million, so the sum cannot overflow an int before the cap is
    // checked. Leading zeros pass: "007" is 7.
    if (digits.empty() || digits.size() > 7) return -1;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= KeyScript::kMaxFrame ? value : -1;
}

// The virtual-key code of a key name, or 0.
uint32_t ParseKey(const std::string& name) {
    const std::string lower = Lower(name);
    for (const NamedKey& k : kNamedKeys)
        if (lower == k.name) return k.key;
    // Win32 codes for letters and digits equal their upper-case ASCII values, so "a" gives 0x41.
    if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
        return static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(lower[0])));
    // Function keys f1 to f12.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        const int n = ParseFrame(lower.substr(1));
        // "f12" gives VK_F1 + 11. The test of the first digit refuses forms such as "f01", and a
        // lone "f" was already taken as the letter.
        if (n >= 1 && n <= 12 && lower[1] != '0') return plat::VK_F1 + static_cast<uint32_t>(n - 1);
    }
    return 0;
}

// "move X Y", "click X Y" or "rclick X Y" with whole numbers from 0 to 99999.
bool ParsePoint(const std::string& what, KeyPress& press) {
    // False covers both another kind of item and a malformed point. Parse then goes on, and "click
    // 10" ends as an unknown key.
    const std::string lower = Lower(what);
    KeyPress::Kind kind;
    if (lower.rfind("move ", 0) == 0)
        kind = KeyPress::kMove;
    else if (lower.rfind("click ", 0) == 0)
        kind = KeyPress::kClick;
    else if (lower.rfind("rclick ", 0) == 0)
        kind = KeyPress::kRightClick;
    else
        return false;
    // Extra blanks are allowed: "click  10  20" leaves "10  20", which splits into "10" and "20".
    const std::string rest = Trimmed(what.substr(what.find(' ') + 1));
    const size_t blank = rest.find(' ');
    if (blank == std::string::npos) return false;
    const std::string xs = rest.substr(0, blank), ys = Trimmed(rest.substr(blank + 1));
    // Unlike ParseFrame this accepts 0, since coordinates start there; -1 marks a failure.
    auto number = [](const std::string& d) {
        if (d.empty() || d.size() > 5) return -1;
        int v = 0;
        for (char c : d) {
            if (c < '0' || c > '9') return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    press.x = number(xs);
    press.y = number(ys);
    if (press.x < 0 || press.y < 0) return false;
    press.kind = kind;
    return true;
}

// Where the item from start ends: at the next comma outside a [NOTE].
size_t ItemEnd(const std::string& text, size_t start) {
    // Keeps "[one, two]:enter" in one piece. A bracket that is never closed takes the rest of the
    // text into the item.
    bool inNote = false;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] == '[' && !inNote)
            inNote = true;
        else if (text[i] == ']')
            inNote = false;
        else if (text[i] == ',' && !inNote)
            return i;
    }
    return text.size();
}

// "+N", "[NOTE]" or "[NOTE]+N", N from 0 to the cap.
bool ParseRelative(const std::string& when, KeyPress& press) {
    // The caller passes a non-empty text that starts with '+' or '['. "[ready]+5" gives the note
    // "ready" and after 5, and "[ready]" alone gives after 0.
    std::string offset = when;
    if (when[0] == '[') {
        const size_t close = when.find(']');
        // A position of 1 means "[]", an empty note that any line would match.
        if (close == std::string::npos || close == 1) return false;
        press.note = when.substr(1, close - 1);
        // "[file PATH]" waits for a file instead of a line; the path is then kept in note and the
        // flag tells the two apart.
        if (press.note.rfind("file ", 0) == 0) {
            press.file = true;
            press.note = Trimmed(press.note.substr(5));
            if (press.note.empty()) return false;
        }
        offset = Trimmed(when.substr(close + 1));
        if (offset.empty()) offset = "+0";
    }
    if (offset[0] != '+') return false;
    const std::string digits = Trimmed(offset.substr(1));
    // Zero is handled apart because ParseFrame starts at 1.
    press.after = digits == "0" ? 0 : ParseFrame(digits);
    return press.after >= 0;
}

} // namespace

// The old script is dropped first and the new one stored only at the end, so a failed parse leaves
// no items. Blank text is a valid, empty script.
bool KeyScript::Parse(const std::string& text, std::string& error) {
    presses_.clear();
    states_.clear();
    heard_.clear();
    if (Trimmed(text).empty()) return true;
    std::vector<KeyPress> presses;
    size_t start = 0;
    // With <=, a trailing comma yields one more, empty item, which is refused: "5:a," fails
    // instead of passing as one item.
    while (start <= text.size()) {
        size_t end = ItemEnd(text, start);
        const std::string item = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (presses.size() == kMaxPresses) {
            error = "more than " + std::to_string(kMaxPresses) + " key presses";
            return false;
        }
        // For a note the search starts at the closing bracket, so "[a: b]+2:enter" splits just
        // before "enter". Without a closing bracket it starts at the end and finds nothing.
        const size_t colon = item.find(':', item[0] == '[' ? std::min(item.find(']'), item.size()) : 0);
        if (colon == std::string::npos) {
            error = "key script item '" + item + "' is not FRAME:KEY";
            return false;
        }
        KeyPress press;
        const std::string when = Trimmed(item.substr(0, colon));
        // A leading '+' or '[' makes the item relative, marked by after being 0 or more. Other
        // items need a frame number.
        if (!when.empty() && (when[0] == '+' || when[0] == '[')) {
            if (!ParseRelative(when, press)) {
                error = "key script item '" + item + "' waits for no [NOTE] or +N frames up to " +
                        std::to_string(kMaxFrame);
                return false;
            }
        } else {
            press.frame = ParseFrame(when);
            if (press.frame < 0) {
                error = "key script item '" + item + "' has no frame from 1 to " + std::to_string(kMaxFrame);
                return false;
            }
        }
        const std::string what = Trimmed(item.substr(colon + 1));
        // The command words are tried before key names, and each branch stores its item and moves
        // on; what remains must name a key.
        if (ParsePoint(what, press)) {
            presses.push_back(press);
            continue;
        }
        const std::string lower = Lower(what);
        if (lower == "quit") {
            press.kind = KeyPress::kQuit;
            presses.push_back(press);
            continue;
        }
        if (lower.rfind("shot ", 0) == 0) {
            press.kind = KeyPress::kShot;
            // Cut from the original text, not the lowered copy, so the name keeps its case.
            press.text = Trimmed(what.substr(5));
            if (press.text.empty() || !std::all_of(press.text.begin(), press.text.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c));
                })) {
                error = "key script item '" + item + "' names its shot with other than letters and digits";
                return false;
            }
            presses.push_back(press);
            continue;
        }
        if (lower.rfind("type ", 0) == 0) {
            press.kind = KeyPress::kType;
            // Not trimmed, so a second blank after the word is typed as well. A comma cannot occur
            // here, since it ends the item.
            press.text = what.substr(5);
            const bool plain = !press.text.empty() && std::all_of(press.text.begin(), press.text.end(), [](char c) {
                // The slash starts a chat command.
                return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '/';
            });
            if (!plain) {
                error = "key script item '" + item + "' types nothing but letters, digits, blanks and slashes";
                return false;
            }
            presses.push_back(press);
            continue;
        }
        if (lower.rfind("alt ", 0) == 0) {
            press.kind = KeyPress::kAlt;
            press.text = Trimmed(what.substr(4));
            // isgraph refuses blanks and control characters.
            if (press.text.size() != 1 || !std::isgraph(static_cast<unsigned char>(press.text[0]))) {
                error = "key script item '" + item + "' holds Alt with other than one character";
                return false;
            }
            presses.push_back(press);
            continue;
        }
        if (lower.rfind("hold ", 0) == 0 || lower.rfind("release ", 0) == 0) {
            // Just two prefixes reach this point, so the first letter tells them apart.
            press.kind = lower[0] == 'h' ? KeyPress::kHold : KeyPress::kRelease;
            press.key = ParseKey(Trimmed(what.substr(what.find(' ') + 1)));
        } else {
            press.key = ParseKey(what);
        }
        if (press.key == 0) {
            error = "key script item '" + item + "' names no known key";
            return false;
        }
        presses.push_back(press);
    }
    // Relative items count from the one before them in the script, so such a script keeps its order.
    const bool relative =
        std::any_of(presses.begin(), presses.end(), [](const KeyPress& p) { return p.after >= 0; });
    // A stable sort keeps items of the same frame in the order they were written.
    if (!relative)
        std::stable_sort(presses.begin(), presses.end(),
                         [](const KeyPress& a, const KeyPress& b) { return a.frame < b.frame; });
    presses_ = std::move(presses);
    // Done after the sort, because the two lists are matched by index.
    states_.resize(presses_.size());
    for (size_t i = 0; i < presses_.size(); ++i)
        states_[i].due = presses_[i].after >= 0 ? 0 : presses_[i].frame;
    // The first item has none before it, so a relative one is armed here and counts from frame 0.
    Arm(0, 0);
    return true;
}

// Items of other kinds that are due are taken and dropped here too, so a script with clicks or
// shots needs TakeDueItems.
std::vector<uint32_t> KeyScript::TakeDue(int frame) {
    std::vector<uint32_t> due;
    for (const KeyPress& p : TakeDueItems(frame))
        if (p.kind == KeyPress::kKey) due.push_back(p.key);
    return due;
}

// Starts the wait of a relative item at the given frame. Past the end of the list, or for a fixed
// frame, it does nothing.
void KeyScript::Arm(size_t item, int frame) {
    if (item >= presses_.size() || presses_[item].after < 0) return;
    State& state = states_[item];
    // Must precede Meet, which skips items that are not armed.
    state.armed = true;
    // The lower limit of 1 keeps "+0" at frame 0 from producing due 0, which stands for an unknown
    // frame. A file item keeps due 0 until FileFound.
    if (presses_[item].note.empty())
        state.due = std::max(frame + presses_[item].after, 1);
    else if (!presses_[item].file)
        Meet(frame);
}

// Matches armed note items against the remembered lines, oldest first; the note may stand anywhere
// in the line.
void KeyScript::Meet(int frame) {
    for (size_t i = 0; i < presses_.size(); ++i) {
        State& state = states_[i];
        if (!state.armed || state.taken || state.due != 0 || presses_[i].file) continue;
        for (size_t at = 0; at < heard_.size(); ++at) {
            if (heard_[at].first.find(presses_[i].note) == std::string::npos) continue;
            // Counted from the frame the line was heard, but not before the present one. Heard at
            // 10 with +5, it is due at 15 when met at 12, and at 20 when met at 20.
            state.due = std::max({heard_[at].second + presses_[i].after, frame, 1});
            // The matched line and those before it are used up, so two items with the same note
            // need two lines.
            heard_.erase(heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(at) + 1);
            break;
        }
    }
}

std::vector<KeyPress> KeyScript::TakeDueItems(int frame) {
    std::vector<KeyPress> due;
    // An item handed out may make the next one due at once.
    for (;;) {
        // Picks the earliest due item, the first in the list on a tie; the list size stands for
        // none. Items whose frame was skipped still come out, because due may lie before frame.
        size_t pick = presses_.size();
        for (size_t i = 0; i < presses_.size(); ++i)
            if (!states_[i].taken && states_[i].due > 0 && states_[i].due <= frame &&
                (pick == presses_.size() || states_[i].due < states_[pick].due))
                pick = i;
        if (pick == presses_.size()) return due;
        states_[pick].taken = true;
        due.push_back(presses_[pick]);
        // Arms the follower from the present frame, not from the due one. In "5:a, +0:b" both are
        // handed out by one call at frame 5.
        Arm(pick + 1, frame);
    }
}

// Counts items that are not armed yet as well, so Hear keeps lines that arrive before their item's
// turn.
bool KeyScript::WaitsForNotes() const {
    for (size_t i = 0; i < presses_.size(); ++i)
        if (!presses_[i].note.empty() && !presses_[i].file && !states_[i].taken) return true;
    return false;
}

void KeyScript::Hear(const std::string& line, int frame) {
    // Once no note item is left to hand out, lines are no longer stored.
    if (!WaitsForNotes()) return;
    heard_.emplace_back(line, frame);
    Meet(frame);
}

// Lists just the files whose item has been armed and whose due frame is still open; a path drops
// out after FileFound.
std::vector<std::string> KeyScript::AwaitedFiles() const {
    std::vector<std::string> files;
    for (size_t i = 0; i < presses_.size(); ++i)
        if (states_[i].armed && !states_[i].taken && states_[i].due == 0 && presses_[i].file)
            files.push_back(presses_[i].note);
    return files;
}

// The path must be the exact text AwaitedFiles returned, as it is compared and not resolved. The
// offset counts from the frame of the find.
void KeyScript::FileFound(const std::string& path, int frame) {
    for (size_t i = 0; i < presses_.size(); ++i) {
        State& state = states_[i];
        if (state.armed && !state.taken && state.due == 0 && presses_[i].file && presses_[i].note == path)
            state.due = std::max(frame + presses_[i].after, 1);
    }
}

} // namespace plat
