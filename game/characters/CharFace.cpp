/*
 * Changes a character's eyes and mouth by copying cells of an expression sheet onto a face texture
 * of its own. ClientInit finds the sheet and makes that copy; until it or UseTextures has supplied
 * both handles, the setters do nothing. ClientUpdate then advances the speech queue, settles a
 * downed character, and lets MouthStep and BlinkStep pick cells for one seen recently. Both steps
 * go through SetMouth and SetEyes, which skip a cell already shown. Speech does not depend on the
 * textures and goes on without them.
 */
#include "game/characters/CharFace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"
#include "game/characters/CharBody.h"
#include "game/data/DialogDataTable.h"
#include "game/data/Random.h"
#include "game/data/SkinDataTable.h"
#include "game/entity/EntityGames.h"

namespace {

// Compared with "less than", so health 15 is down and 16 is not.
constexpr int32_t kDownedHealth = 16;
constexpr int32_t kClosedEyes = 3;

// Cells of the expression sheet as fractions (x0, y0, x1); the bottom edge comes from the skin.
constexpr float kEyeCells[6][3] = {{0, 0, 0.5f},     {0.5f, 0, 1},     {0, 0.25f, 0.5f},
                                   {0.5f, 0.25f, 1}, {0, 0.5f, 0.5f},  {0.5f, 0.5f, 1}};
constexpr float kMouthCells[4][3] = {{0, 0.75f, 0.25f}, {0.25f, 0.75f, 0.5f}, {0.5f, 0.75f, 0.75f},
                                     {0.75f, 0.75f, 1}};

// An index outside 0 to 4 takes the last word: both -1 and 5 give "hisp".
const char* RaceWord(int32_t race) {
    static const char* const kWords[] = {"whtblu", "whtbrn", "whtgrn", "blk", "asian"};
    return race >= 0 && race < 5 ? kWords[race] : "hisp";
}

// Keeps the rectangle inside a texture of that size; false when nothing is left.
bool ClipTo(plat::Rect& rect, int32_t width, int32_t height) {
    rect.left = std::clamp(rect.left, 0, width);
    rect.right = std::clamp(rect.right, 0, width);
    rect.top = std::clamp(rect.top, 0, height);
    rect.bottom = std::clamp(rect.bottom, 0, height);
    return rect.right > rect.left && rect.bottom > rect.top;
}

// Rounds to the nearest pixel: 0.3 of 64 is 19.2, plus 0.5 is 19.7, which gives 19. NaN becomes 0
// and huge values are limited before the cast, because converting a float that does not fit the
// integer is undefined.
int32_t ToPixel(float fraction, int32_t size) {
    const float value = fraction * static_cast<float>(size) + 0.5f;
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(value, -1e6f, 1e6f));
}

int32_t Truncated(float value) {
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(value, -1e6f, 1e6f));
}

} // namespace

CharFace::CharFace(CharBody& body) : CharComponent(body), speech_(&Owner()) {}

CharFace::~CharFace() {
    speech_.Clear(true);
}

void CharFace::ClientInit() {
    Char& owner = Owner();
    const SkinData* skin = owner.skinEntry;
    char name[96];
    // Type 1 takes its sheet name from the race, so race 3 asks for "vsk_blk_face_exp"; other
    // types use the name of their skin.
    if (owner.mCharType.value == 1)
        std::snprintf(name, sizeof name, "vsk_%s_face_exp", RaceWord(owner.mRace.value));
    else
        std::snprintf(name, sizeof name, "%s_face_exp", skin ? skin->name.Text() : "");
    bool exists = false;
    const ResourceHandle sheet = GetTextureFileExists(name, &exists);
    if (!exists || !sheet) {
        faceTexture_ = 0;
        sheet_ = 0;
    } else {
        sheet_ = sheet;
        // A repeated init keeps the copy already made and only changes the sheet.
        if (!faceTexture_) {
            const ResourceHandle part = owner.mSkins[0].GetPartTexture("FACE");
            const ResourceHandle copy = part ? DuplicateTexture(part) : 0;
            if (copy) {
                // Each character draws on its own copy, so its face changes alone.
                for (int32_t i = 0; i < 2; ++i)
                    owner.mSkins[i].SetPartTexture("FACE", copy);
                faceTexture_ = copy;
            } else {
                // Drops the sheet as well, so init ends with both handles set or both zero.
                sheet_ = 0;
            }
        }
    }
    if (faceTexture_ && sheet_) {
        int32_t face[2] = {}, sheetSize[2] = {};
        GetTextureSize(faceTexture_, &face[0], &face[1]);
        GetTextureSize(sheet_, &sheetSize[0], &sheetSize[1]);
        UseTextures(faceTexture_, sheet_, face[0], face[1], sheetSize[0], sheetSize[1]);
    }
    // Starting from the present health keeps the first update from clearing speech just because
    // the character begins downed. The cap is needed because the field holds one byte: 256 would
    // be stored as 0.
    mLastHealth.value = static_cast<uint8_t>(std::min<int32_t>(owner.mHealth.value, 255));
}

void CharFace::UseTextures(ResourceHandle face, ResourceHandle sheet, int32_t faceWidth, int32_t faceHeight,
                           int32_t sheetWidth, int32_t sheetHeight) {
    faceTexture_ = face;
    sheet_ = sheet;
    faceSize_[0] = faceWidth;
    faceSize_[1] = faceHeight;
    sheetSize_[0] = sheetWidth;
    sheetSize_[1] = sheetHeight;
}

void CharFace::CopyCell(const float (&cell)[3], float cellHeight, const float (&faceRect)[4]) {
    // Eye cell 3 with a height of 0.25 on a 256 by 256 sheet is read from (128, 64) to (256, 128).
    plat::Rect from{Truncated(cell[0] * static_cast<float>(sheetSize_[0])),
                    Truncated(cell[1] * static_cast<float>(sheetSize_[1])),
                    Truncated(cell[2] * static_cast<float>(sheetSize_[0])),
                    Truncated((cell[1] + cellHeight) * static_cast<float>(sheetSize_[1]))};
    plat::Rect to{ToPixel(faceRect[0], faceSize_[0]), ToPixel(faceRect[1], faceSize_[1]),
                  ToPixel(faceRect[2], faceSize_[0]), ToPixel(faceRect[3], faceSize_[1])};
    // Rectangles come from the skin table: only what lies on both textures is copied.
    if (!ClipTo(from, sheetSize_[0], sheetSize_[1]) || !ClipTo(to, faceSize_[0], faceSize_[1])) return;
    CopyTextureRect(faceTexture_, sheet_, to, from, true);
}

void CharFace::SetEyes(int32_t cell) {
    if (!faceTexture_ || !sheet_ || cell < 0 || cell > 5 || cell == mEyeCell.value) return;
    const SkinData* skin = Owner().skinEntry;
    if (skin) CopyCell(kEyeCells[cell], skin->height1, skin->rect1);
    // The cell counts as shown even when there was no skin to copy with, so asking for it again
    // does nothing.
    mEyeCell.value = static_cast<uint8_t>(cell);
}

void CharFace::SetMouth(int32_t cell) {
    if (!faceTexture_ || !sheet_ || cell < 0 || cell > 3 || cell == mMouthCell.value) return;
    const SkinData* skin = Owner().skinEntry;
    if (skin) CopyCell(kMouthCells[cell], skin->height2, skin->rect2);
    mMouthCell.value = static_cast<uint8_t>(cell);
}

void CharFace::ClientUpdate(float) {
    Char& owner = Owner();
    speech_.Update();
    const float now = TheEntityApp().GameTime();
    const int32_t health = owner.mHealth.value;
    if (health < kDownedHealth) {
        // Speech is cut once for each new health value while down: falling from 100 to 12 clears
        // the queue, staying at 12 does not, and dropping to 5 clears it again.
        if (health != mLastHealth.value) {
            speech_.Clear(true);
            CancelDialogFor(owner);
            mLastHealth.value = static_cast<uint8_t>(health);
        }
        // The dead and downed players get a still face, even when out of sight. A downed character
        // that no client controls, with health 1 to 15, carries on below and may still blink.
        if (health == 0 || owner.mIsClientControlled.value) {
            SetMouth(0);
            SetEyes(kClosedEyes);
            return;
        }
    }
    if (!Body().visibleRecently) return;
    if (speech_.IsPlaying()) {
        const SpeechQueue::Item* first = speech_.First();
        if (health >= kDownedHealth && first && first->line && first->line->delivery != mExpression.value) {
            mExpression.value = static_cast<uint8_t>(first->line->delivery);
            if (mExpression.value == 1) SetEyes(1);
            if (mExpression.value == 2) SetEyes(2);
        }
        MouthStep(now);
        // Only expression 0 blinks during speech: a blink of a healthy character ends on eye cell
        // 0 and would wipe out the eyes that expressions 1 and 2 have set.
        if (mExpression.value == 0) BlinkStep(now);
    } else {
        if (mMouthCell.value != 0) SetMouth(0);
        BlinkStep(now);
    }
}

void CharFace::MouthStep(float now) {
    const SkinData* skin = Owner().skinEntry;
    // A mouth rectangle whose first corner is at zero on both axes is taken as a skin without a
    // mouth area.
    if (!skin || (skin->rect2[0] == 0.0f && skin->rect2[1] == 0.0f)) return;
    if (!(now - mLastMouthMove.value > 0.1f)) return;
    int32_t cell = RandomInt(0, 3);
    // Moving on to the next cell when the draw repeats the current one makes the step visible; a 3
    // drawn while 3 is shown wraps to 0.
    if (cell == mMouthCell.value) cell = (cell + 1) % 4;
    SetMouth(cell);
    mLastMouthMove.value = now;
}

void CharFace::BlinkStep(float now) {
    if (!faceTexture_) return;
    // An mBlinkEnd of about zero means no blink is running; otherwise it holds the game time at
    // which the current one ends.
    if (std::fabs(mBlinkEnd.value) <= 0.001f) {
        if (!(mNextBlink.value < now)) return;
        const int32_t cell = RandomInt(0, 2) != 0 ? kClosedEyes : RandomInt(4, 5);
        SetEyes(cell);
        const float d = cell == kClosedEyes ? 0.1f : RandomFloat(0.5f, 1.0f);
        mBlinkEnd.value = now + d;
        // Adding the duration makes the pause count from the end of the blink. Eyes shut at 10.0
        // reopen after 10.1, and the next blink falls due between 10.6 and 13.1.
        mNextBlink.value = now + RandomFloat(0.5f, 3.0f) + d;
    } else if (mBlinkEnd.value < now) {
        mBlinkEnd.value = 0.0f;
        if (Owner().mHealth.value < kDownedHealth)
            SetEyes(RandomInt(0, 1) != 0 ? kClosedEyes : 1);
        else
            SetEyes(0);
    }
}

// A body without a speech queue drops the line silently.
void Char::PlaySpeechLine(const char* soundName) {
    if (SpeechQueue* queue = Body().GetSpeechQueue()) queue->PlayNext(soundName);
}
