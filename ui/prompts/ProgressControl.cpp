/*
 * Loads, saves and draws two controls built on a sprite. Their property text nests: a
 * parenthesised group holds the sprite's own properties, and the words after it belong to the
 * derived control. Each LoadProps splits off that group, hands it to SpriteControl and then reads
 * the remainder, and each SaveProps writes the parts back in the same order.
 */
#include "ui/prompts/ProgressControl.h"

#include <cmath>
#include <cstdio>

#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PropText.h"

using namespace proptext;

namespace {

// Packs three words with the first in the low byte, so "255 128 0" becomes 0x0080FF. Each number
// is masked to 8 bits, and the caller must make sure that words up to first + 2 exist.
uint32_t ColourOf(const std::vector<std::string>& words, size_t first) {
    return static_cast<uint32_t>((ToInt(words[first + 2]) & 0xFF) << 16 | (ToInt(words[first + 1]) & 0xFF) << 8 |
                                 (ToInt(words[first]) & 0xFF));
}

void PutColour(char* out, size_t size, uint32_t colour) {
    std::snprintf(out, size, " %u %u %u", colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
}

} // namespace

int32_t ProgressControl::LoadProps(const char* properties, int32_t version) {
    std::string before, inner, rest;
    if (!SplitEnclosed(properties ? properties : "", '(', ')', before, inner, rest)) return 0;
    if (!SpriteControl::LoadProps(inner.c_str(), version)) return 0;
    const std::vector<std::string> words = Words(rest);
    // Three colours of three words each; further words are ignored. The sprite's part is already
    // loaded when this fails, so a caller should drop the control, as ControlFactory does.
    if (words.size() < 9) return 0;
    frameColour = ColourOf(words, 0);
    barColour = ColourOf(words, 3);
    backgroundColour = ColourOf(words, 6);
    return 1;
}

void ProgressControl::SaveProps(Str& out) {
    Str inner;
    SpriteControl::SaveProps(inner);
    char colours[3][40];
    PutColour(colours[0], sizeof colours[0], frameColour);
    PutColour(colours[1], sizeof colours[1], barColour);
    PutColour(colours[2], sizeof colours[2], backgroundColour);
    // The outer parentheses are the pair ControlFactory strips before LoadProps sees the text.
    // Adding 1 skips the first colour's leading space; the other two keep theirs as separators.
    out.Append(("(" + std::string(inner.Text()) + (colours[0] + 1) + colours[1] + colours[2] + ")").c_str());
}

void ProgressControl::Draw() {
    SpriteControl::Draw();
    GEngine* engine = PromptEngine();
    if (!IsVisible() || !engine) return;
    engine->FrameSpriteRect(PromptScreen(), EngineColour(frameColour), &rect);
    const plat::Rect inside{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    engine->FillSprite(PromptScreen(), EngineColour(backgroundColour), &inside, 1.0f);
    // The zero test guards the division. With 100 pixels inside the frame, a value of 1 and a
    // maximum of 3 give a bar of 33, as the fraction is dropped.
    if (maximum != 0 && value <= maximum) {
        const double share = static_cast<double>(value) / static_cast<double>(maximum);
        const int32_t width = static_cast<int32_t>(std::trunc(share * (inside.right - inside.left)));
        if (width > 0) {
            const plat::Rect bar{inside.left, inside.top, inside.left + width, inside.bottom};
            engine->FillSprite(PromptScreen(), EngineColour(barColour), &bar, 1.0f);
        }
    }
}

int32_t VarFrameSpriteControl::LoadProps(const char* properties, int32_t version) {
    std::string before, inner, rest;
    if (!SplitEnclosed(properties ? properties : "", '(', ')', before, inner, rest)) return 0;
    if (!SpriteControl::LoadProps(inner.c_str(), version)) return 0;
    const std::string word = Trim(rest);
    if (word.empty()) return 0;
    frameVariable.Assign(word.c_str());
    // A leading "#" ties frame to the variable named after it. The stored word keeps the "#", so
    // saving and loading again makes the same binding.
    if (word[0] == '#') AddBinding(word.c_str() + 1, PromptVarSlot::Integer(&frame), true);
    return 1;
}

void VarFrameSpriteControl::SaveProps(Str& out) {
    Str inner;
    SpriteControl::SaveProps(inner);
    out.Append(("(" + std::string(inner.Text()) + frameVariable.Text() + ")").c_str());
}
