#include "game/app/OfficerProfile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// The lines of a record; CR, LF and CR LF each end a line.
std::vector<std::string> RecordLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        lines.emplace_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r') ++end;
        if (end < text.size() && text[end] == '\n') ++end;
        start = end;
    }
    return lines;
}

// Numbers separated by ':' as "%d:%d" reads them; returns how many were read.
// Values beyond 32 bits are held at the nearest end.
int ReadNumbers(const std::string& line, int32_t* out, int wanted) {
    const char* p = line.c_str();
    int read = 0;
    while (read < wanted) {
        if (read > 0) {
            if (*p != ':') break;
            ++p;
        }
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(p, &end, 10);
        if (end == p) break;
        out[read++] = static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
        p = end;
    }
    return read;
}

void ReadPair(const std::string& line, int32_t& a, int32_t& b, int32_t fallbackA, int32_t fallbackB) {
    int32_t values[2];
    if (ReadNumbers(line, values, 2) == 2) {
        a = values[0];
        b = values[1];
    } else {
        a = fallbackA;
        b = fallbackB;
    }
}

// A name as one line of the file: no line end inside; empty as "0" where the file says so.
std::string FileLine(const Str& text, bool zeroWhenEmpty) {
    if (text.IsEmpty()) return zeroWhenEmpty ? "0" : "";
    std::string line(text.Text());
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

} // namespace

void OfficerProfile::Parse(std::string_view record) {
    const std::vector<std::string> lines = RecordLines(record);
    size_t next = 0;
    auto take = [&]() -> std::string { return next < lines.size() ? lines[next++] : std::string(); };
    bool version2 = false;
    if (!lines.empty() && lines[0].compare(0, 2, "v2") == 0) {
        version2 = true;
        ++next;
    }
    firstName.Assign(take().c_str());
    nickName.Assign(take().c_str());
    lastName.Assign(take().c_str());
    ReadPair(take(), years, race, 20, 0);
    if (version2) {
        gun1.Assign(take().c_str());
        ReadPair(take(), ammo11, ammo12, 10, 10);
        gun2.Assign(take().c_str());
        ReadPair(take(), ammo21, ammo22, 10, 10);
        int32_t counts[3];
        if (ReadNumbers(take(), counts, 3) == 3) {
            flashbangs = counts[0];
            csGas = counts[1];
            c2 = counts[2];
        } else {
            flashbangs = csGas = c2 = 10;
        }
        skin.Assign(take().c_str());
        camo.Assign(take().c_str());
    } else {
        gun1.Assign("0");
        gun2.Assign("0");
        skin.Assign(nullptr);
        camo.Assign(nullptr);
        ammo11 = ammo12 = ammo21 = ammo22 = 10;
        flashbangs = csGas = c2 = 10;
    }
}

std::string OfficerProfile::Format() const {
    auto pair = [](int32_t a, int32_t b) { return std::to_string(a) + ":" + std::to_string(b); };
    std::string out = "v2\n";
    out += FileLine(firstName, false) + "\n";
    out += FileLine(nickName, false) + "\n";
    out += FileLine(lastName, false) + "\n";
    out += pair(years, race) + "\n";
    out += FileLine(gun1, true) + "\n";
    out += pair(ammo11, ammo12) + "\n";
    out += FileLine(gun2, true) + "\n";
    out += pair(ammo21, ammo22) + "\n";
    out += pair(flashbangs, csGas) + ":" + std::to_string(c2) + "\n";
    out += FileLine(skin, true) + "\n";
    out += FileLine(camo, true) + "\n";
    return out;
}
