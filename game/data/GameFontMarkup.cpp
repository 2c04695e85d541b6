/*
 * Reads mark-up from left to right and acts on each tag at once, without building a list of
 * pieces. ReadTag takes one tag and moves the position behind it; DrawMarkupText keeps the current
 * font and offset between tags, so a text tag uses whatever was set last before it. The same loop
 * either draws or measures, depending on whether the caller passes an out height. A font tag has
 * to come before the first text tag, as text without a font is passed over.
 */
#include "game/data/GameFontMarkup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/data/GameFont.h"
#include "game/data/UIElementHost.h"

namespace {

enum class Tag { None, Font, Pos, Text };

// Keywords are compared with A-Z folded.
bool StartsWithFolded(const char* text, const char* word) {
    // Only the text is folded, so word must be lower case. A text shorter than word fails at its
    // terminator and is not read beyond it.
    for (; *word; ++text, ++word) {
        const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *word) return false;
    }
    return true;
}

// Reads one tag at pos; false when the text there is not a tag.
bool ReadTag(const std::string& s, size_t& pos, Tag& tag, std::string& value) {
    static const struct {
        const char* word;
        Tag tag;
    } kWords[] = {{"font=", Tag::Font}, {"pos=", Tag::Pos}, {"text=", Tag::Text}};
    if (pos >= s.size() || s[pos] != '<') return false;
    tag = Tag::None;
    size_t at = pos + 1;
    for (const auto& w : kWords) {
        const size_t n = std::strlen(w.word);
        if (s.size() - at >= n && StartsWithFolded(s.c_str() + at, w.word)) {
            tag = w.tag;
            at += n;
            break;
        }
    }
    if (tag == Tag::None) return false;
    value.clear();
    for (; at < s.size(); ++at) {
        if (s[at] != '>') {
            value.push_back(s[at]);
            continue;
        }
        // A doubled ">" is tested before the closing one, so "a>>b>" yields "a>b" and a value that
        // ends in ">" needs three: "a>>>" yields "a>".
        if (at + 1 < s.size() && s[at + 1] == '>') {
            value.push_back('>');
            ++at;
            continue;
        }
        // The position moves only on success; after a failure the caller's position still points
        // at the text that was not a tag.
        pos = at + 1;
        return true;
    }
    return false; // no closing ">"
}

} // namespace

void DrawMarkupText(ResourceHandle target, const char* text, const plat::Point* origin, int32_t* outHeight) {
    const std::string copy = text ? text : "";
    if (outHeight) *outHeight = 0;
    UIElementHost* host = GetUIElementHost();
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    if (!host || !engine) return;
    const plat::Point base = origin ? *origin : plat::Point{};
    Font* font = nullptr;
    plat::Point offset{0, 0};
    size_t pos = 0;
    Tag tag;
    std::string value;
    while (pos < copy.size() && ReadTag(copy, pos, tag, value)) {
        if (tag == Tag::Font) {
            font = host->GetFont(value.c_str());
        } else if (tag == Tag::Pos) {
            // Each position replaces the previous one and counts from the origin, not from the end
            // of the last piece. Unless both numbers are read, the whole parse ends here.
            if (std::sscanf(value.c_str(), "%d %d", &offset.x, &offset.y) != 2) return;
        } else if (font) {
            if (outHeight) {
                GameSize size;
                engine->GetSpriteSize(target, &size);
                // The height is practically unlimited so that the target's width alone decides the
                // wrapping. A piece at offset 20 with 3 lines of a sprite 16 high reaches down to
                // 68, and the largest such value is kept.
                const plat::Rect box{0, 0, size.width, 1 << 20};
                const plat::Point start{0, 0};
                const int32_t lines = font->CountLines(value.c_str(), &start, &box);
                *outHeight = std::max(*outHeight, offset.y + lines * font->GetSpriteHeight());
            } else {
                // The offset names the piece's top left corner; the line stands on its baseline.
                const plat::Point at{base.x + offset.x, base.y + offset.y + font->GetHeight()};
                font->DrawString(value.c_str(), target, &at, nullptr);
            }
        }
    }
}
