// The handlers that turn a base animation name into the row that plays: a
// random variant, a downed pose's fall-side variant, or the move row for the
// action bits with the velocity it carries.
#include <cstdio>

#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/data/AnimDataTable.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"

namespace {

// A direction on the ground plane, with diagonals scaled to length one, and the letter used in the
// row's name. Letter 0 marks a combination that gives no move.
struct MoveDirection {
    float x, z;
    char letter;
};

// By the low four action bits: forward, back, left, right.
constexpr MoveDirection kMoveDirections[16] = {{0, 0, 0},
                                               {0, 1, 'F'},
                                               {0, -1, 'B'},
                                               {0, 0, 0},
                                               {-1, 0, 'L'},
                                               {-0.707f, 0.707f, 'F'},
                                               {-0.707f, -0.707f, 'B'},
                                               {0, 0, 0},
                                               {1, 0, 'R'},
                                               {0.707f, 0.707f, 'F'},
                                               {0.707f, -0.707f, 'B'},
                                               {0, 0, 0},
                                               {0, 0, 0},
                                               {0, 0, 0},
                                               {0, 0, 0},
                                               {0, 0, 0}};

// A row name built piece by piece, cut at the buffer's end as snprintf would:
// the move row is looked up for every character every frame.
class RowName {
public:
    // The caller owns the buffer, which must hold at least one byte because it is ended at once.
    RowName(char* out, size_t size) : out_(out), size_(size) { out_[0] = 0; }
    RowName& operator<<(const char* text) {
        // One place is held back for the closing zero: a size of 4 takes three characters and
        // drops the rest.
        while (*text && length_ + 1 < size_)
            out_[length_++] = *text++;
        out_[length_] = 0;
        return *this;
    }
    RowName& operator<<(char c) {
        const char text[2] = {c, 0};
        return *this << text;
    }

private:
    char* out_;
    size_t size_;
    size_t length_ = 0;
};

constexpr int32_t kActFast = 0x10;
constexpr int32_t kActFaster = 0x20;

} // namespace

int Char::PlayAnim(const char* name, int, float duration) {
    // Without this an empty name would reach PlayByName, which falls back to row 0.
    if (!name || !name[0]) return 0;
    return body_->PlayByName(name, nullptr, duration);
}

void Char::HPlayRandom(const char* p) {
    const char* name = p ? p : "";
    char row[160];
    int32_t n = 0;
    // Counts the rows _0 to _3 and stops at the first gap: with _0, _1 and _3 present, n is 2 and
    // _3 is never drawn. With no numbered row at all, the bare name is played.
    while (n < 4) {
        std::snprintf(row, sizeof row, "%s_%d", name, static_cast<int>(n));
        if (body_->FindAnim(row) < 0) break;
        ++n;
    }
    if (n > 0) {
        std::snprintf(row, sizeof row, "%s_%d", name, static_cast<int>(RandomInt(0, n - 1)));
        body_->PlayByName(row, nullptr, 0.0f);
        return;
    }
    body_->PlayByName(name, nullptr, 0.0f);
}

void Char::HPlayBase(const char* p) {
    const char* name = p ? p : "";
    // A downed character that is secured gets no base animation, and so no fidgeting.
    if ((mState.value == kCharDowned && mSecured.value) || !name[0]) return;
    char row[160];
    if (mState.value == kCharDowned) {
        const float now = TheEntityApp().GameTime();
        if (mDownedFidgetTime.value > now) return;
        // The next fidget is set 5 to 8 seconds ahead before the row is asked for, so a refused
        // row waits its turn too.
        mDownedFidgetTime.value = now + RandomFloat(5.0f, 8.0f);
        static const char kLetters[] = "FBLR";
        // A direction of 4 or more is read as 3, the letter R, which keeps the index inside the
        // string.
        const char letter = kLetters[mDownedDir.value < 4 ? mDownedDir.value : 3];
        std::snprintf(row, sizeof row, "%s_%c", name, letter);
        body_->PlayByName(row, nullptr, 0.0f);
        return;
    }
    int32_t v = 0;
    const bool unseenCopy = clientCopy && !clientCopy->Body().visibleRecently;
    // Variant 0 is the usual one. Only a draw of 5 picks again among 0 to 2, which may still give
    // 0. A client copy not rendered lately skips the draw.
    if (!unseenCopy && RandomInt(0, 10) == 5) v = RandomInt(0, 2);
    // Offline, a lower region with nothing playing keeps it so whatever the row:
    // an idle character asks for its base pose twice every update.
    const bool offline = !TheMissionQueries().IsMultiplayer();
    const int32_t lower = body_->GetLowerAnim();
    if (offline && lower == -1) return;
    // No formatting for one digit.
    RowName(row, sizeof row) << name << '_' << static_cast<char>('0' + v);
    int32_t index = body_->FindAnim(row);
    // A missing row counts as row 0, since that is what PlayByName would play for it. Comparing
    // with -1 would ask for row 0 again on every update.
    if (offline && lower == (index < 0 ? 0 : index)) return;
    // A variant the table lacks falls back to _0, not to row 0.
    if (v != 0 && index < 0) RowName(row, sizeof row) << name << "_0";
    body_->PlayByName(row, nullptr, 0.0f);
}

void Char::HPlayMove(const char* p) {
    GVector velocity{0, 0, 0};
    const int32_t index = ChooseMoveAnim(mActions.value, p ? p : "", velocity);
    const AnimData* row = index >= 0 ? body_->GetAnim(index) : nullptr;
    // With no direction or no row the legs' movement is zeroed, so the character does not keep
    // sliding at its last speed. The animation itself is left as it is.
    if (!row) {
        body_->Legs().SetMove(0, 0, 0);
        return;
    }
    // The cast drops the fraction toward zero: -70.7 becomes -70.
    const int16_t move[3] = {static_cast<int16_t>(velocity.x), static_cast<int16_t>(velocity.y),
                             static_cast<int16_t>(velocity.z)};
    body_->PlayMove(*row, index, move);
}

int32_t Char::ChooseMoveAnim(int32_t actions, const char* baseName, GVector& velocity) const {
    velocity = {0, 0, 0};
    const bool weak = mHealth.value <= 40;
    // At 40 health or less the fast bit is removed before the name is built, so both row and speed
    // are the slow ones. The body "VSK" is exempt.
    if (weak && !StrEqualNoCase(bodyName_, "VSK")) actions &= ~kActFast;
    // Bits 1, 2, 4 and 8 are forward, back, left and right. 5 is forward with left and uses the F
    // row on a diagonal; 3 is forward with back and gives no move.
    const MoveDirection& entry = kMoveDirections[actions & 0xF];
    if (!entry.letter) return -1;
    char row[160];
    RowName(row, sizeof row) << (baseName ? baseName : "") << '_' << entry.letter << '_'
                             << ((actions & kActFast) ? "Fast" : "Slow");
    float scale = 1.0f;
    if (actions & kActFaster) {
        scale *= kFasterMoveScale;
        if (TheMissionQueries().IsCheatOn(kCheatFastMoves)) scale *= kFastMovesCheatScale;
    }
    scale *= mSpeedMult.value;
    int32_t index = -1;
    // The _W row is only a preference: if the table has none, the plain row is used. Its buffer is
    // larger than row's, so the suffix always fits.
    if (weak || mWoundedTime.value > TheEntityApp().GameTime()) {
        char wounded[168];
        RowName(wounded, sizeof wounded) << row << "_W";
        index = body_->FindAnim(wounded);
    }
    if (index < 0) index = body_->FindAnim(row);
    const AnimData* data = index >= 0 ? body_->GetAnim(index) : nullptr;
    if (!data) return -1;
    // The speed comes from the row itself, then is scaled. With position[8] at 100 and scale 1,
    // forward with left gives -70.7 in x and 70.7 in z.
    const float speed = data->position[8] * scale;
    velocity = {entry.x * speed, 0.0f, entry.z * speed};
    return index;
}
