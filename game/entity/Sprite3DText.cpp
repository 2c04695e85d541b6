// The text label sprite: its lines drawn with the application's font over
// the row's first frame, onto a texture of the frame's size.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/2d/GSprite.h"
#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/render/GTexture.h"
#include "engine/render/GTextureSurface.h"
#include "engine/render/PixelFormats.h"
#include "game/data/GameFont.h"
#include "game/entity/Sprite3D.h"
#include "game/entity/VarServices.h"

namespace {

// Null before the engine has a game, so callers test the result; gEngineGlobals itself must
// already exist.
GEngine* Engine() {
    return gEngineGlobals->game;
}

// The lengths are compared first, so the loop can index both strings up to n. The casts to
// unsigned char are needed because tolower is undefined for negative values other than EOF.
bool SameNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The sprite's pixels that are not the colour key, onto the texture's top level.
void CopyKeyedSprite(GEngine& engine, ResourceHandle sprite, GTexture& texture) {
    GTextureSurface* level = texture.Level(0);
    if (!level) return;
    uint16_t* texels = level->Lock();
    if (!texels) return;
    const TexelFormat format = OpaqueTexelFormat();
    for (int y = 0; y < level->height; ++y) {
        for (int x = 0; x < level->width; ++x) {
            const uint32_t bgr = engine.GetSpritePixel(sprite, x, y);
            if (bgr == Font::kColorKey) continue;
            // The pitch is in bytes and a texel takes two, hence the halving: with a pitch of 128,
            // the texel at x 5, y 3 is number 3 * 128 / 2 + 5 = 197.
            texels[y * level->pitch / 2 + x] = PackTexel(format, bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
        }
    }
    level->Unlock();
}

} // namespace

// The texture takes its size from the first frame's top level, so that frame is loaded before its
// level is asked for. An early return creates no texture, which is why the other methods test
// surface before using it.
sprite3dText::sprite3dText(const SpriteData* spriteRow, int32_t index) : sprite3d(spriteRow, index) {
    GEngine* engine = Engine();
    GTexture* first = FrameTexture();
    if (!engine || !first) return;
    first->EnsureLoaded();
    GTextureSurface* level = first->Level(0);
    if (!level) return;
    surface = engine->CreateTexture("sprite3D text", level->width, level->height);
}

sprite3dText::~sprite3dText() {
    GEngine* engine = Engine();
    if (!engine || !surface) return;
    // The pointer is fetched while the lock is still held, because RemoveByName needs it after the
    // unlock. The texture is removed only when the unlock answers 0.
    GTexture* texture = engine->GetTexture(surface);
    if (engine->UnlockTexture(surface) == 0 && texture) engine->textures.RemoveByName(texture);
}

void sprite3dText::SetText(const char* value) {
    if (!value) value = "";
    // A value that differs only in case counts as the same text: "Exit" after "EXIT" keeps the old
    // string and the old image.
    if (SameNoCase(text, value)) return;
    text = value;
    BuildSurface();
}

void sprite3dText::BuildSurface() {
    GEngine* engine = Engine();
    if (text.empty() || !engine || !surface) return;
    ++rebuilds;
    GTexture* target = engine->GetTexture(surface);
    if (!target || !target->Level(0)) return;
    // The frame's image goes down first and covers the previous text; the new lines are laid over
    // it afterwards. Without a font the label shows just this image.
    if (const ResourceHandle frameImage = FrameHandle()) engine->CopyTexture(surface, frameImage, 0, 0, 0);
    Font* font = TheVarServices().GetFont(kFontName);
    if (!font) return;
    const int width = target->Level(0)->width, height = target->Level(0)->height;
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets a text ending in a newline yield one last empty line, which counts in the
    // centring below: "a\n" gives "a" and "".
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const int lineHeight = font->GetHeight();
    // The block is centred but starts no higher than 4. With height 64 and line height 10, three
    // lines start at 32 - 15 = 17. Eight would start at -8, so they start at 4, and the loop below
    // draws the six that fit in full.
    int top = std::max(4, height / 2 - lineHeight * static_cast<int>(lines.size()) / 2);
    // The lines go onto a keyed scratch sprite, whose other pixels then go over the frame's image.
    const ResourceHandle scratch = engine->CreateSprite("sprite3D text lines", width, height);
    engine->FillSprite(scratch, Font::kColorKey, nullptr, 1.0f);
    for (std::string line : lines) {
        if (top + lineHeight > height) break;
        if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
        // The result is used as the index of the last character to keep: 6 leaves seven
        // characters, and a negative one empties the line, which still takes up its height.
        const int32_t last = font->GetLineBreak(line.c_str(), width - 4, Font::kCutLine);
        if (last < 0)
            line.clear();
        else if (static_cast<size_t>(last + 1) < line.size())
            line.resize(static_cast<size_t>(last + 1));
        const plat::Point at{8, top + lineHeight};
        font->DrawString(line.c_str(), scratch, &at, nullptr);
        top += lineHeight;
    }
    CopyKeyedSprite(*engine, scratch, *target);
    GResource* sprite = engine->GetSprite(scratch);
    // The scratch sprite lives for one rebuild only; its pointer, too, is fetched before the
    // unlock.
    if (engine->UnlockSprite(scratch) == 0 && sprite) engine->sprites.RemoveByName(sprite);
}

void sprite3dText::Draw(GRenderContext& context) {
    if (text.empty()) return;
    GEngine* engine = Engine();
    // The direction runs from the viewer to the label and is worked out anew on each draw, so the
    // quad is built for the current view.
    GVector d{position.x - Viewer(context).x, position.y - Viewer(context).y, position.z - Viewer(context).z};
    d.Normalize();
    DrawSpriteQuad(context, BuildSpriteQuad(d, position, 0.0f), scale, colour,
                   engine && surface ? engine->GetTexture(surface) : nullptr);
}
