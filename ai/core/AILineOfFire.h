#pragma once
// The straight-line tests between grid points that sight, shooting and cover
// rest on: where a character's eyes are, whether a line from them reaches a
// point or another character, and whether leaning out to one side opens it.
// Every test ends in one world trace.
#include <cstdint>

#include "ai/nav/GridPoint.h"

class Char;

// What a line test lets stop it.
struct LineModes {
    // A closed door first hit is looked through (the second trace decides).
    bool door = false;
    // Characters block the line (the source excepted unless noIgnore).
    bool character = false;
    // The thin solids count too (always so in paintball games).
    bool extraSolid = false;
    // The source character is not skipped.
    bool noIgnore = false;
};

// The trace flag words the line tests send.
inline constexpr uint32_t kLineTraceSolids = 0x210080;
inline constexpr uint32_t kLineTraceCharacters = 0x1310080;
inline constexpr uint32_t kLineTraceWorld = 0x10080;
inline constexpr uint32_t kLineTraceExtraSolid = 8;

// The eye point over a grid point: the height of the nearest stand point of
// its cube plus the head (or chest, when crouched or the room makes everyone
// crouch) height. A cell of 65535 looks the point up; a point in no cube is
// its own eye point.
void EyePointAt(const GridPoint& p, uint16_t cell, bool crouch, GridPoint& out);

// True when nothing stops the line from the eye to the target; hitCharacter
// (optional) is set when a character stopped it.
bool TestLineOfFire(const GridPoint& eye, Char* source, const GridPoint& target, const LineModes& modes,
                    bool* hitCharacter);
bool CheckLineOfFireAt(const GridPoint& p, uint16_t cell, Char* source, bool crouch, const GridPoint& target,
                       const LineModes& modes, bool* hitCharacter);
class CubeCell;
// The eye point's y over a set p of the cell, less the head or chest height.
int32_t EyeFloorAt(const CubeCell& cell, const GridPoint& p);
// CheckLineOfFireAt from many points of one cell to one target, with what every
// line shares (the room's eye height, the trace flags) worked out once.
class LinesFromCell {
public:
    LinesFromCell(uint16_t cell, Char* source, bool crouch, const GridPoint& target, const LineModes& modes);
    bool From(const GridPoint& p, bool* hitCharacter) const;
    // From a set p of the lines' cell whose eye floor (EyeFloorAt) the caller kept.
    bool FromEyeFloor(const GridPoint& p, int32_t eyeFloor, bool* hitCharacter) const;
    // The cell the eyes are looked up in; null when each line is worked out whole.
    const CubeCell* Cell() const { return cell_; }

private:
    const CubeCell* cell_ = nullptr; // null: each line is worked out whole
    uint16_t cellIndex_;
    Char* source_;
    bool crouch_;
    GridPoint target_;
    LineModes modes_;
    int32_t rise_ = 0;
    Char* ignore_ = nullptr;
    uint32_t flags_ = 0, doorFlags_ = 0;
};
// As above, then from 8 units a quarter turn to either side; sideOffset says
// which line was clear: 0 straight, -1 anticlockwise, +1 clockwise.
bool CheckLineOfFireAtLean(const GridPoint& p, uint16_t cell, Char* source, bool crouch, const GridPoint& target,
                           const LineModes& modes, bool* hitCharacter, int8_t& sideOffset);

// One end of a character line: where the character stands and how.
struct LineEnd {
    GridPoint point;
    uint16_t cell = 65535;
    Char* character = nullptr;
    bool crouch = false;
};

// From the source's eyes to the target's chest, then its head (standing
// targets only), then the chest point 8 units to either side; aimPoint is the
// last point tried.
bool TraceToCharacter(const LineEnd& from, const LineEnd& to, GridPoint& aimPoint, const LineModes& modes,
                      bool* hitCharacter);
// The same with the source's eye point (EyePointAt of `from`) and the target's chest point (EyePointAt
// of `to`, crouched) given, for callers that keep them while neither character moves; toward, when
// not -1, is DirStep::Toward(from.point, to.point), which the caller already had.
bool TraceToCharacterAt(const LineEnd& from, const GridPoint& eye, const LineEnd& to, const GridPoint& chest,
                        GridPoint& aimPoint, const LineModes& modes, bool* hitCharacter, int8_t toward = -1);
// As above, then from 8 units to either side of the source; sideOffset as for
// CheckLineOfFireAtLean.
bool TraceToCharacterLean(const LineEnd& from, const LineEnd& to, GridPoint& aimPoint, const LineModes& modes,
                          bool* hitCharacter, int8_t& sideOffset);
// The same with the target's chest point (EyePointAt of `to`, crouched) given,
// for callers that try many sources against one target.
bool TraceToChestLean(const LineEnd& from, const LineEnd& to, const GridPoint& chest, GridPoint& aimPoint,
                      const LineModes& modes, bool* hitCharacter, int8_t& sideOffset);
// TraceToChestLean from many places of one cell by one character, with what every line shares (the
// room's eye heights, the trace flags) worked out once.
class ChestLinesFromCell {
public:
    ChestLinesFromCell(uint16_t cell, Char* source, const LineModes& modes);
    bool Lean(const GridPoint& from, bool crouch, const LineEnd& to, const GridPoint& chest, GridPoint& aimPoint,
              bool* hitCharacter, int8_t& sideOffset) const;

private:
    GridPoint EyeAt(const GridPoint& p, bool crouch) const;

    const CubeCell* cell_ = nullptr; // null: each eye is worked out whole
    uint16_t cellIndex_;
    int32_t standRise_ = 0, crouchRise_ = 0;
    Char* ignore_ = nullptr;
    uint32_t flags_ = 0, doorFlags_ = 0;
};

// p moved 8 units a quarter turn anticlockwise (side -1) or clockwise (+1)
// of the compass direction from `from` to `to`.
GridPoint SidePoint(const GridPoint& p, const GridPoint& from, const GridPoint& to, int side);

// EyePointAt kept for one sight frame: the inputs it was worked out from and its answer.
struct EyePointMemo {
    uint32_t frame = 0; // 0: nothing kept
    int32_t x = 0, y = 0, z = 0;
    uint16_t cell = 0;
    bool crouch = false;
    GridPoint point;
    // EyePointAt(p, cell, crouch) within the sight frame under way, from memory when the inputs match.
    void Get(const GridPoint& p, uint16_t pointCell, bool crouched, GridPoint& out);
};
// While one lives, the manager's sight passes run and nothing moves: the brains keep their eye and
// chest points (EyePointMemo) for the frame.
class SightFrame {
public:
    SightFrame();
    ~SightFrame();
    SightFrame(const SightFrame&) = delete;
    SightFrame& operator=(const SightFrame&) = delete;
    // The frame under way; 0 outside one.
    static uint32_t Current();
};

class AICharacter;
// Sees every sight question a brain asks of another (a benchmark replays them); null: none.
using LineOfSightObserver = void (*)(AICharacter& looker, AICharacter& target);
void SetLineOfSightObserver(LineOfSightObserver observer);
