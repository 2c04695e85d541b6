/*
 * Turns a text control's property words into a font, a source string and layout numbers, then
 * resolves the source into the text that is drawn. Loading ends in SetTextFromSource, which reads
 * the source's prefix characters, and that ends in Layout, which resets scrolling and works out
 * its limit. Update lays the text out again when it changes, and text commands move scrollLine
 * between 0 and maxScroll. Rich text is drawn into the control's own sprite, other text straight
 * to the prompt screen.
 */
#include "ui/prompts/TextControl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "game/data/GameFontMarkup.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PropText.h"

using namespace proptext;

namespace {

// Pixels per scroll step of rich text. Layout divides by it and Draw multiplies by it, so both
// must use the same value.
constexpr int32_t kMarkupLineHeight = 15;
constexpr size_t kMaxMaskStars = 80;
constexpr size_t kMaxKeyLength = 254;

} // namespace

TextControl::TextControl(const plat::Point& position)
    : SpriteControl(position), font(std::make_unique<Font>("default_font")) {}

Str TextControl::MenuText(const char* key) {
    return ThePromptHost().MenuString(key);
}

void TextControl::ApplyFont() {
    font->SetSprite(fontName.Text());
}

int32_t TextControl::LoadProps(const char* properties, int32_t version) {
    std::string before, inner, rest;
    if (!SplitEnclosed(properties ? properties : "", '(', ')', before, inner, rest)) return 0;
    if (!SpriteControl::LoadProps(inner.c_str(), version)) return 0;
    std::vector<std::string> words;
    std::string textWord;
    // From version 5 the source stands in parentheses and may hold spaces, as in "small (Hello
    // there) 0 2 3 1". Older text is split at plain words, so its source is a single word.
    if (version >= 5) {
        std::string fontPart, textPart, after;
        if (!SplitEnclosed(rest, '(', ')', fontPart, textPart, after)) return 0;
        const std::vector<std::string> head = Words(fontPart);
        if (head.size() != 1) return 0;
        words = head;
        textWord = textPart;
        for (const std::string& w : Words(after))
            words.push_back(w);
        // One font word and at least three numbers are needed here; inserting the source as
        // words[1] then gives both versions the same order.
        if (words.size() < 4) return 0;
        words.insert(words.begin() + 1, textWord);
    } else {
        words = Words(rest);
        if (words.size() < 5) return 0;
    }
    fontName.Assign(words[0].c_str());
    source.Assign(words[1].c_str());
    alignment = ToInt(words[2]);
    textOffset = {ToInt(words[3]), ToInt(words[4])};
    // The masked word is optional; without it the text shows plainly.
    masked = words.size() > 5 ? ToInt(words[5]) : 0;
    ApplyFont();
    SetTextFromSource();
    return 1;
}

void TextControl::SaveTextProps(Str& out) {
    char buffer[64];
    std::string s = std::string(fontName.Text()) + " (" + source.Text() + ")";
    std::snprintf(buffer, sizeof buffer, " %d %d %d %d", alignment, textOffset.x, textOffset.y, masked);
    s += buffer;
    out.Append(s.c_str());
}

void TextControl::SaveProps(Str& out) {
    Str inner;
    SpriteControl::SaveProps(inner);
    SaveTextProps(inner);
    out.Append(("(" + std::string(inner.Text()) + ")").c_str());
}

void TextControl::SetTextFromSource() {
    const char* s = source.Text();
    markup = s[0] == '@';
    // "@" marks rich text, which needs a sprite to draw into. One is created only if the control
    // has none, sized from rect, so rect must be set first; an empty rect still gives 1 x 1. The
    // counter keeps the sprite names distinct.
    if (markup && !sprite) {
        GEngine* engine = PromptEngine();
        char spriteTitle[48];
        std::snprintf(spriteTitle, sizeof spriteTitle, "__FMTTextSprite%d", ThePromptState().textSpriteCounter++);
        if (engine) {
            const int32_t w = std::max(1, rect.right - rect.left), h = std::max(1, rect.bottom - rect.top);
            sprite = engine->CreateSprite(spriteTitle, w, h);
            engine->SetSpriteColorKey(sprite, true);
        }
    }
    // Stepping past "@" lets it combine with the other prefixes: "@$key" is a menu string shown as
    // rich text.
    if (markup) ++s;
    if (s[0] == '$') {
        text = MenuText(s + 1);
    } else if (s[0] == '#') {
        AddBinding(s + 1, PromptVarSlot::Text(&text), true);
    } else {
        text.Assign(s);
    }
    Layout();
}

void TextControl::Layout() {
    scrollLine = 0;
    if (markup) {
        GEngine* engine = PromptEngine();
        if (!engine || !sprite) {
            maxScroll = 0;
            return;
        }
        int32_t used = 0;
        // Drawing is also the measuring: the call reports the height used. With 100 used in a
        // sprite 60 high, maxScroll is 40 / 15 = 2.
        DrawMarkupText(sprite, text.Text(), &textOffset, &used);
        const int32_t h = PromptSpriteSize(sprite).height;
        maxScroll = used <= h ? 0 : (used - h) / kMarkupLineHeight;
        return;
    }
    const int32_t total = font->CountLines(text.Text(), &textOffset, &rect);
    const int32_t fitting = font->CountFittingLines(text.Text(), &textOffset, &rect);
    // With 10 lines of which 4 fit, maxScroll is 7. From 50 lines on it gets extra steps: 120
    // lines add 170 / 100 + 1 = 2.
    maxScroll = std::max(0, total - fitting + 1);
    if (total >= 50) maxScroll += (total + 50) / 100 + 1;
}

void TextControl::Update() {
    const Str before = text;
    SpriteControl::Update();
    // Text that changes at run time may itself be a "$" key, so it is looked up here too.
    if (text.Text()[0] == '$') {
        std::string key = text.Text() + 1;
        if (key.size() > kMaxKeyLength) key.resize(kMaxKeyLength);
        text = MenuText(key.c_str());
    }
    // Compared after the lookup, so getting the same key again keeps the scroll position. A change
    // of case alone causes no new layout.
    if (strcasecmp(before.Text(), text.Text()) != 0) Layout();
}

void TextControl::Draw() {
    SpriteControl::Draw();
    if (!IsVisible()) return;
    GEngine* engine = PromptEngine();
    // Masking comes before rich text, and shows one star per byte up to the limit.
    if (masked) {
        const std::string stars(std::min(std::strlen(text.Text()), kMaxMaskStars), '*');
        font->DrawTextBox(stars.c_str(), PromptScreen(), &textOffset, &rect, alignment, scrollLine, wrapMode, nullptr);
    } else if (markup && sprite) {
        // The fill wipes the previous drawing before the text goes in again, moved up by the
        // scrolled lines: offset 4 at scrollLine 2 gives 4 - 30 = -26.
        if (engine) engine->FillSprite(sprite, EngineColour(colour), nullptr, 1.0f);
        const plat::Point origin{textOffset.x, textOffset.y - kMarkupLineHeight * scrollLine};
        DrawMarkupText(sprite, text.Text(), &origin, nullptr);
    } else if (!markup) {
        font->DrawTextBox(text.Text(), PromptScreen(), &textOffset, &rect, alignment, scrollLine, wrapMode, nullptr);
    }
}

// Returns true for a known word even when the scroll limit stops any movement.
bool TextControl::RunTextCommand(const char* command) {
    const std::string word = Trim(command ? command : "");
    if (EqualNoCase(word, "scrollup")) {
        if (scrollLine >= 1) --scrollLine;
    } else if (EqualNoCase(word, "scrolldown")) {
        if (scrollLine < maxScroll) ++scrollLine;
    } else {
        return false;
    }
    return true;
}

void TextControl::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t) {
    const char* command = ControlCommandText(code, argument1);
    if (command && !RunBaseCommand(command)) RunTextCommand(command);
}
