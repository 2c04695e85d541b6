// The line-by-line reader of building sources.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/scenec/BuildingSource.h"

namespace scenec {
namespace {

// The error texts below spell out 31, so they must change together with this value.
constexpr size_t kMaxName = 31;

// Words of a line; a word in double quotes may hold blanks. A '#' outside quotes starts a comment.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& why) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // The closing quote must be on the same line; there is no escape for a quote inside
            // the value.
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                why = "a quoted value is not closed";
                return false;
            }
            // Two quotes with nothing between them give an empty word, which is how a key can have
            // an empty value.
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = i;
            // A quote inside a bare word is an ordinary character, while '#' ends the word at
            // once: oak#old gives oak and the rest is a comment.
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '#')
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// The whole word has to be a finite number, so "1.5x" is refused, and out is written only on
// success. A hand-over of the empty word is caught first because strtof would accept it without
// complaint.
bool ParseFloat(const std::string& word, float& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    const float v = std::strtof(word.c_str(), &end);
    if (errno || *end || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ParseInt(const std::string& word, long minimum, long maximum, long& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: 0x1F is 31, and 010 is octal, so 8.
    const long v = std::strtol(word.c_str(), &end, 0);
    if (errno || *end || v < minimum || v > maximum) return false;
    out = v;
    return true;
}

// Reads one statement per line and remembers only which block is open. The opening statement
// appends an empty record to its list in out_, and the lines after it fill the last record there
// until 'end'.
class Parser {
public:
    Parser(const std::string& sourceName, Building& out) : source_(sourceName), out_(out) {}

    // Returns at the first bad line, leaving whatever was read before it in the building.
    bool Run(const std::string& text, std::string& error) {
        // CR, LF and CR LF all end a line.
        std::string unified;
        unified.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                unified += '\n';
                // CR LF must count as one line end, or the line numbers in messages would run
                // ahead of the source.
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                unified += text[i];
            }
        }
        std::istringstream lines(unified);
        std::string line;
        while (std::getline(lines, line)) {
            ++lineNumber_;
            std::vector<std::string> words;
            std::string why;
            // Blank and comment-only lines yield no words and are skipped here, so Line and the
            // methods below it can use w[0] unchecked.
            if (!SplitWords(line, words, why) || (!words.empty() && !Line(words, why))) {
                error = source_ + ":" + std::to_string(lineNumber_) + ": " + why;
                return false;
            }
        }
        // The line that opened the block is reported, as the end of the text would not show which
        // block is meant.
        if (block_ != Block::None) {
            error = source_ + ":" + std::to_string(blockLine_) + ": the block is not closed with 'end'";
            return false;
        }
        return true;
    }

private:
    enum class Block { None, Room, Doorway, Door, Volume, Entity };

    bool Line(const std::vector<std::string>& w, std::string& why) {
        if (block_ == Block::None) return TopLevel(w, why);
        // Only a bare 'end' closes a block; with further words it falls through and is refused as
        // an unknown line.
        if (w[0] == "end" && w.size() == 1) {
            block_ = Block::None;
            return true;
        }
        // Entities have no box or surface, so they leave before those are looked up.
        if (block_ == Block::Entity) return Key(w, out_.entities.back().keys, why);
        Box* box = nullptr;
        Surface* surface = nullptr;
        if (block_ == Block::Room) {
            box = &out_.rooms.back().box;
            surface = &out_.rooms.back().surface;
        } else if (block_ == Block::Doorway) {
            box = &out_.doorways.back().box;
            surface = &out_.doorways.back().surface;
        } else {
            // Doors and volumes share one list, so the last entry is the open block for either
            // kind.
            box = &out_.doors.back().box;
            surface = &out_.doors.back().surface;
        }
        // A second box line in the same block replaces the first.
        if (w[0] == "box") return BoxLine(w, *box, why);
        // Must come before the texture and colour lines, which a volume does not accept.
        if (block_ == Block::Volume) {
            if (w[0] == "key") return Key(w, out_.doors.back().keys, why);
            return Fail(why, "'" + w[0] + "' is not known in a volume (only box and key)");
        }
        if (w[0] == "texture") return TextureLine(w, *surface, why);
        if (w[0] == "colour" || w[0] == "color") return ColourLine(w, *surface, why);
        if (w[0] == "sky" && block_ == Block::Room) {
            // Unlike the names checked by NameOk, this one may be empty.
            if (w.size() != 2 || w[1].size() > kMaxName)
                return Fail(why, "sky takes one name of at most 31 characters");
            out_.rooms.back().sky = w[1];
            return true;
        }
        if (w[0] == "key" && block_ == Block::Door) return Key(w, out_.doors.back().keys, why);
        return Fail(why, "'" + w[0] + "' is not known here");
    }

    bool TopLevel(const std::vector<std::string>& w, std::string& why) {
        // Lines inside a block never get here, so while a block is open this keeps the line that
        // opened it.
        blockLine_ = lineNumber_;
        if (w[0] == "texscale") {
            if (w.size() != 2 || !ParseFloat(w[1], out_.texScale) || out_.texScale < 1.0f || out_.texScale > 65535.0f)
                return Fail(why, "texscale takes one number from 1 to 65535");
            return true;
        }
        if (w[0] == "solid") {
            long bits = 0, surface = 0;
            if (w.size() != 3 || !ParseInt(w[1], 1, 0xFF, bits) || !ParseInt(w[2], 0, 15, surface))
                return Fail(why, "solid takes content bits (1 to 0xFF) and a surface type (0 to 15)");
            // The content bits fill the low byte and the surface type the top four bits: solid 1 3
            // gives 0x3001.
            out_.solidContents = static_cast<uint16_t>(bits | surface << 12);
            return true;
        }
        if (w[0] == "room") {
            if (w.size() != 2 || !NameOk(w[1])) return Fail(why, "room takes one name of at most 31 characters");
            // The record is added at once so that the following lines find it with back(). A block
            // cannot open inside another, so back() stays the right one.
            out_.rooms.push_back({});
            out_.rooms.back().name = w[1];
            out_.rooms.back().line = lineNumber_;
            block_ = Block::Room;
            return true;
        }
        if (w[0] == "doorway") {
            if (w.size() != 4 || !NameOk(w[1])) return Fail(why, "doorway takes a name and the names of two rooms");
            out_.doorways.push_back({});
            Doorway& d = out_.doorways.back();
            d.name = w[1];
            // The names are not looked up yet, so a doorway may stand before its rooms in the
            // source; CheckBuilding resolves them.
            d.roomA = w[2];
            d.roomB = w[3];
            d.line = lineNumber_;
            block_ = Block::Doorway;
            return true;
        }
        if (w[0] == "door" || w[0] == "volume") {
            if (w.size() != 2 || !NameOk(w[1])) return Fail(why, w[0] + " takes one name of at most 31 characters");
            out_.doors.push_back({});
            out_.doors.back().name = w[1];
            out_.doors.back().line = lineNumber_;
            out_.doors.back().volume = w[0] == "volume";
            block_ = out_.doors.back().volume ? Block::Volume : Block::Door;
            return true;
        }
        if (w[0] == "entity") {
            if (w.size() != 1) return Fail(why, "entity takes no words; its keys follow on their own lines");
            out_.entities.push_back({});
            out_.entities.back().line = lineNumber_;
            block_ = Block::Entity;
            return true;
        }
        return Fail(why, "'" + w[0] + "' is not a statement");
    }

    static bool NameOk(const std::string& name) { return !name.empty() && name.size() <= kMaxName; }

    // Returns false so that a caller can set the reason and give up in one statement.
    static bool Fail(std::string& why, const std::string& text) {
        why = text;
        return false;
    }

    bool BoxLine(const std::vector<std::string>& w, Box& box, std::string& why) {
        float v[6];
        if (w.size() != 7) return Fail(why, "box takes six numbers: the low corner, then the high corner");
        // The limit of one million on either side of zero keeps coordinates far within the bounds
        // of BoxTree's root region.
        for (int i = 0; i < 6; ++i)
            if (!ParseFloat(w[i + 1], v[i]) || std::fabs(v[i]) > 1e6f)
                return Fail(why, "'" + w[i + 1] + "' is not a usable number");
        for (int a = 0; a < 3; ++a) {
            box.min[a] = v[a];
            box.max[a] = v[a + 3];
            // Corners in the wrong order are refused, not swapped, and a box with no thickness on
            // some axis is refused too.
            if (!(box.min[a] < box.max[a]))
                return Fail(why, "the box's high corner must lie above its low corner on every axis");
        }
        return true;
    }

    bool TextureLine(const std::vector<std::string>& w, Surface& surface, std::string& why) {
        if (w.size() != 3 || !NameOk(w[2]))
            return Fail(why, "texture takes the sides and one name of at most 31 characters");
        static const std::pair<const char*, std::vector<Side>> kSides[] = {
            {"all", {kWest, kEast, kFloor, kCeiling, kSouth, kNorth}},
            {"walls", {kWest, kEast, kSouth, kNorth}},
            {"floor", {kFloor}},
            {"ceiling", {kCeiling}},
            {"north", {kNorth}},
            {"south", {kSouth}},
            {"east", {kEast}},
            {"west", {kWest}},
        };
        // Later lines overwrite earlier ones side by side: "texture all oak" followed by "texture
        // floor plaster" leaves oak on the other five sides. In the reverse order the floor would
        // be oak too.
        for (const auto& [word, sides] : kSides)
            if (w[1] == word) {
                for (Side s : sides)
                    surface.texture[s] = w[2];
                return true;
            }
        return Fail(why, "'" + w[1] + "' names no sides (all walls floor ceiling north south east west)");
    }

    bool ColourLine(const std::vector<std::string>& w, Surface& surface, std::string& why) {
        long c[3];
        if (w.size() != 4) return Fail(why, "colour takes red, green and blue, each 0 to 255");
        for (int i = 0; i < 3; ++i)
            if (!ParseInt(w[i + 1], 0, 255, c[i])) return Fail(why, "colour takes red, green and blue, each 0 to 255");
        // Packed with full alpha on top, then red, green and blue: 255 128 0 becomes 0xFFFF8000.
        surface.colour = 0xFF000000u | static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 |
                         static_cast<uint32_t>(c[2]);
        return true;
    }

    bool Key(const std::vector<std::string>& w, KeyValues& keys, std::string& why) {
        // Stored lengths are 16-bit and count the terminator.
        if (w[0] != "key" || w.size() != 3 || w[1].empty() || w[1].size() > 1000 || w[2].size() > 60000)
            return Fail(why, "expected: key <name> <value>");
        // Pairs are appended in source order, and a repeated name is kept as a further pair.
        keys.emplace_back(w[1], w[2]);
        return true;
    }

    std::string source_;
    Building& out_;
    Block block_ = Block::None;
    int lineNumber_ = 0;
    // Where the latest top-level statement stood, for the message about a block left open.
    int blockLine_ = 0;
};

} // namespace

// Starting from a fresh Building drops anything out held before. Success means that each line
// reads well; whether the pieces fit together is for CheckBuilding to say.
bool ParseBuilding(const std::string& text, const std::string& sourceName, Building& out, std::string& error) {
    out = Building{};
    return Parser(sourceName, out).Run(text, error);
}

} // namespace scenec
