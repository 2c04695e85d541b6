#include "game/data/CheckedFormat.h"

#include <cstdio>
#include <cstring>

namespace {

// A bounded writer that remembers whether anything was cut.
class Output {
public:
    Output(char* out, size_t size) : out_(out), size_(size) {
        if (size_ > 0) out_[0] = '\0';
    }
    void Put(const char* text, size_t n) {
        if (size_ == 0) {
            cut_ = cut_ || n > 0;
            return;
        }
        const size_t room = size_ - 1 - length_;
        const size_t taken = n < room ? n : room;
        std::memcpy(out_ + length_, text, taken);
        length_ += taken;
        out_[length_] = '\0';
        cut_ = cut_ || taken < n;
    }
    bool Cut() const { return cut_; }

private:
    char* out_;
    size_t size_;
    size_t length_ = 0;
    bool cut_ = false;
};

bool IsFlag(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits; false when it is longer than a width may be.
bool ReadNumber(const char*& p) {
    int value = 0;
    while (IsDigit(*p)) {
        value = value * 10 + (*p++ - '0');
        if (value > kMaxFormatWidth) return false;
    }
    return true;
}

FormatArg::Kind KindOf(char conversion, bool& known) {
    known = true;
    switch (conversion) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'c':
        return FormatArg::Kind::Int;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        return FormatArg::Kind::Float;
    case 's':
        return FormatArg::Kind::Text;
    default:
        known = false;
        return FormatArg::Kind::Int;
    }
}

// Formats one accepted conversion; spec is "%...c" with the conversion last.
void FormatOne(Output& out, const char* spec, char conversion, const FormatArg& arg) {
    // Widths are capped, so a few kilobytes always hold one conversion of a number.
    char buffer[2 * kMaxFormatWidth + 400];
    int n = 0;
    switch (conversion) {
    case 'd': case 'i': case 'c':
        n = std::snprintf(buffer, sizeof buffer, spec, static_cast<int>(arg.number));
        break;
    case 'u': case 'x': case 'X':
        n = std::snprintf(buffer, sizeof buffer, spec, static_cast<unsigned>(arg.number));
        break;
    case 's': {
        // A text argument may be longer than the buffer: format it straight into the output.
        const int width = std::snprintf(nullptr, 0, spec, arg.text);
        if (width <= 0) return;
        char* big = new char[static_cast<size_t>(width) + 1];
        std::snprintf(big, static_cast<size_t>(width) + 1, spec, arg.text);
        out.Put(big, static_cast<size_t>(width));
        delete[] big;
        return;
    }
    default:
        n = std::snprintf(buffer, sizeof buffer, spec, arg.real);
        break;
    }
    if (n < 0) return;
    out.Put(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

} // namespace

bool CheckedFormat(char* out, size_t size, const char* format, std::initializer_list<FormatArg> args) {
    Output output(out, size);
    if (!format) return true;
    const FormatArg* next = args.begin();
    bool refused = false;
    const char* p = format;
    while (*p) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            output.Put(p, std::strlen(p));
            break;
        }
        output.Put(p, static_cast<size_t>(percent - p));
        if (percent[1] == '%') {
            output.Put("%", 1);
            p = percent + 2;
            continue;
        }
        const char* q = percent + 1;
        while (IsFlag(*q))
            ++q;
        bool sane = ReadNumber(q);
        if (sane && *q == '.') {
            ++q;
            sane = ReadNumber(q);
        }
        bool known = false;
        const FormatArg::Kind kind = KindOf(*q, known);
        if (!sane || !known || next == args.end() || next->kind != kind) {
            // Copy the '%' alone and go on: whatever follows it is plain text.
            refused = true;
            output.Put("%", 1);
            p = percent + 1;
            continue;
        }
        char spec[32];
        const size_t specLength = static_cast<size_t>(q - percent) + 1;
        if (specLength >= sizeof spec) {
            refused = true;
            output.Put("%", 1);
            p = percent + 1;
            continue;
        }
        std::memcpy(spec, percent, specLength);
        spec[specLength] = '\0';
        FormatOne(output, spec, *q, *next++);
        p = q + 1;
    }
    return !refused && !output.Cut();
}
