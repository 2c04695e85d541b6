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
    if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
        return static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(lower[0])));
    // Function keys f1 to f12.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        const int n = ParseFrame(lower.substr(1));
        if (n >= 1 && n <= 12 && lower[1] != '0') return plat::VK_F1 + static_cast<uint32_t>(n - 1);
    }
    return 0;
}

// "move X Y", "click X Y" or "rclick X Y" with whole numbers from 0 to 99999.
bool ParsePoint(const std::string& what, KeyPress& press) {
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
    const std::string rest = Trimmed(what.substr(what.find(' ') + 1));
    const size_t blank = rest.find(' ');
    if (blank == std::string::npos) return false;
    const std::string xs = rest.substr(0, blank), ys = Trimmed(rest.substr(blank + 1));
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

} // namespace

bool KeyScript::Parse(const std::string& text, std::string& error) {
    presses_.clear();
    next_ = 0;
    if (Trimmed(text).empty()) return true;
    std::vector<KeyPress> presses;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (presses.size() == kMaxPresses) {
            error = "more than " + std::to_string(kMaxPresses) + " key presses";
            return false;
        }
        const size_t colon = item.find(':');
        if (colon == std::string::npos) {
            error = "key script item '" + item + "' is not FRAME:KEY";
            return false;
        }
        KeyPress press;
        press.frame = ParseFrame(Trimmed(item.substr(0, colon)));
        if (press.frame < 0) {
            error = "key script item '" + item + "' has no frame from 1 to " + std::to_string(kMaxFrame);
            return false;
        }
        const std::string what = Trimmed(item.substr(colon + 1));
        if (ParsePoint(what, press)) {
            presses.push_back(press);
            continue;
        }
        const std::string lower = Lower(what);
        if (lower.rfind("type ", 0) == 0) {
            press.kind = KeyPress::kType;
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
            if (press.text.size() != 1 || !std::isgraph(static_cast<unsigned char>(press.text[0]))) {
                error = "key script item '" + item + "' holds Alt with other than one character";
                return false;
            }
            presses.push_back(press);
            continue;
        }
        if (lower == "await" || lower.rfind("await ", 0) == 0) {
            press.kind = KeyPress::kAwait;
            press.text = Trimmed(what.substr(5));
            if (press.text.empty()) {
                error = "key script item '" + item + "' awaits no file";
                return false;
            }
            presses.push_back(press);
            continue;
        }
        if (lower.rfind("hold ", 0) == 0 || lower.rfind("release ", 0) == 0) {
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
    std::stable_sort(presses.begin(), presses.end(),
                     [](const KeyPress& a, const KeyPress& b) { return a.frame < b.frame; });
    presses_ = std::move(presses);
    return true;
}

std::vector<uint32_t> KeyScript::TakeDue(int frame) {
    std::vector<uint32_t> due;
    for (const KeyPress& p : TakeDueItems(frame))
        if (p.kind == KeyPress::kKey) due.push_back(p.key);
    return due;
}

std::vector<KeyPress> KeyScript::TakeDueItems(int frame) {
    std::vector<KeyPress> due;
    for (; next_ < presses_.size() && presses_[next_].frame + shift_ <= frame; ++next_) {
        const KeyPress& press = presses_[next_];
        if (press.kind != KeyPress::kAwait) {
            due.push_back(press);
            continue;
        }
        shift_ = frame - press.frame;
        std::error_code error;
        if (!std::filesystem::exists(press.text, error)) break;
    }
    return due;
}

} // namespace plat
