#include "game/data/CheckedFormat.h"

#include <cstdio>
#include <cstring>
#include <memory>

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

bool IsOneOf(char c, const char* set) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// The kind of argument a conversion takes; false for one that no text may use.
bool KindOf(char conversion, FormatArg::Kind& kind) {
    if (IsOneOf(conversion, "diuxXc")) {
        kind = FormatArg::Kind::Int;
    } else if (IsOneOf(conversion, "fFeEgG")) {
        kind = FormatArg::Kind::Float;
    } else if (conversion == 's') {
        kind = FormatArg::Kind::Text;
    } else {
        return false;
    }
    return true;
}

// Formats one accepted conversion; directive is "%...c" with the conversion last.
void FormatOne(Output& out, const char* directive, char conversion, const FormatArg& arg) {
    if (arg.kind == FormatArg::Kind::Text) {
        // A text may be longer than any fixed buffer.
        const int width = std::snprintf(nullptr, 0, directive, arg.text);
        if (width <= 0) return;
        std::unique_ptr<char[]> text(new char[static_cast<size_t>(width) + 1]);
        std::snprintf(text.get(), static_cast<size_t>(width) + 1, directive, arg.text);
        out.Put(text.get(), static_cast<size_t>(width));
        return;
    }
    // Widths and precisions are capped, so this holds any one number.
    char buffer[2 * kMaxFormatWidth + 400];
    int n;
    if (arg.kind == FormatArg::Kind::Float) {
        n = std::snprintf(buffer, sizeof buffer, directive, arg.real);
    } else if (IsOneOf(conversion, "dic")) {
        n = std::snprintf(buffer, sizeof buffer, directive, static_cast<int>(arg.number));
    } else {
        n = std::snprintf(buffer, sizeof buffer, directive, static_cast<unsigned>(arg.number));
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
        bool alternate = false, zeroPad = false;
        for (; IsFlag(*q); ++q) {
            alternate = alternate || *q == '#';
            zeroPad = zeroPad || *q == '0';
        }
        bool sane = ReadNumber(q);
        bool precision = false;
        if (sane && *q == '.') {
            ++q;
            precision = true;
            sane = ReadNumber(q);
        }
        // Flags the runtime leaves undefined for a conversion are refused with it.
        sane = sane && !(alternate && !IsOneOf(*q, "xXfFeEgG")) && !(zeroPad && IsOneOf(*q, "sc")) &&
               !(precision && *q == 'c');
        char directive[32];
        const size_t directiveLength = static_cast<size_t>(q - percent) + 1;
        FormatArg::Kind kind;
        if (!sane || directiveLength >= sizeof directive || !KindOf(*q, kind) || next == args.end() ||
            next->kind != kind) {
            // Copy the '%' alone and go on: whatever follows it is plain text.
            refused = true;
            output.Put("%", 1);
            p = percent + 1;
            continue;
        }
        std::memcpy(directive, percent, directiveLength);
        directive[directiveLength] = '\0';
        FormatOne(output, directive, *q, *next++);
        p = q + 1;
    }
    return !refused && !output.Cut();
}
