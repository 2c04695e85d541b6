#include "game/app/OfficerProfileFile.h"

namespace {

// Reads lines as a 300-byte line buffer does: at most kOfficerLineChars
// characters, the rest of a longer line coming as a line of its own.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}

    bool Next(std::string& line) {
        if (rest_.empty()) return false;
        size_t n = 0;
        while (n < rest_.size() && n < kOfficerLineChars && rest_[n] != '\n' && rest_[n] != '\r')
            ++n;
        line.assign(rest_.substr(0, n));
        if (n < rest_.size() && rest_[n] == '\r') ++n;
        if (n < rest_.size() && rest_[n] == '\n') ++n;
        rest_.remove_prefix(n);
        return true;
    }

private:
    std::string_view rest_;
};

bool IsBlank(const std::string& line) {
    return line.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

} // namespace

std::vector<std::string> SplitOfficerRecords(std::string_view fileText) {
    std::vector<std::string> records;
    LineReader reader(fileText);
    bool version2 = false;
    std::string line;
    while (reader.Next(line)) {
        if (IsBlank(line)) continue;
        std::string record;
        int more = 3;
        if (line.compare(0, 2, "v2") == 0) {
            version2 = true;
            record = "v2\n";
            ++more; // the first name behind the marker
        } else {
            record = line + "\n";
        }
        if (version2) more += 7;
        bool whole = true;
        for (int i = 0; i < more && whole; ++i) {
            whole = reader.Next(line);
            if (whole) record += line + "\n";
        }
        if (!whole) break;
        records.push_back(std::move(record));
    }
    return records;
}
