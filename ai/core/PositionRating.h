#pragma once
// Candidate positions around a point, rated for taking cover, approaching,
// covering a threat, following, waiting at a corner, flanking and engaging.
// A walk visits the cubes around a point, picks one stand point per cube,
// filters it and inserts it into the caller's sorted list (lower rank is
// better); the database forms run the walk in the start cell and in the
// neighbouring cells reached through passages. The lists given as avoid
// lists may be null.
#include <cstdint>

#include "ai/nav/GridPoint.h"

class Char;
class CubeCell;
class CubeCellMap;
class PathPointArray;
class RankedByArrival;

// Cover from the threat b, near a (walk around base).
void RateCoverPositions(const CubeCell& cell, const GridPoint& a, const GridPoint& base, const GridPoint& b,
                        int32_t maxFromB, int32_t maxFromA, bool needVisible, bool needHidden, PathPointArray& list,
                        PathPointArray* avoid);
bool FindCoverPositions(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, int32_t maxFromB,
                        int32_t maxFromA, bool needVisible, bool needHidden, PathPointArray& list,
                        PathPointArray* avoid, uint8_t side, bool skipTargetCell);

// Points around b from which b can be seen, no farther from b than a is.
void RateApproachPositions(const CubeCell& cell, const GridPoint& a, const GridPoint& b, PathPointArray& list,
                           bool preferLeft, bool preferRight, PathPointArray* avoid, int32_t maxDist);
bool FindApproachPositions(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, PathPointArray& list,
                           bool preferLeft, bool preferRight, PathPointArray* avoid, int32_t maxDist);
// The same places, kept in the order the walk found them (for a caller that takes only the first).
bool FindApproachPositions(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, RankedByArrival& list,
                           bool preferLeft, bool preferRight, PathPointArray* avoid, int32_t maxDist);

// Points that watch a's side of b's threat with cover toward it.
void RateThreatCover(const CubeCell& cell, const GridPoint& a, const GridPoint& b, const GridPoint& base,
                     PathPointArray& list);
bool FindThreatCoverPositions(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, PathPointArray& list);

// Places in the standing ring between the leader's place a and his goal b.
void RateFollowPositions(const CubeCell& cell, const GridPoint& a, const GridPoint& b, const GridPoint& base,
                         PathPointArray& list);
bool FindFollowPositions(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, PathPointArray& list);

// A covered place near a on c's side of the line a-b; c itself when none.
void FindCornerPosition(const CubeCell& cell, const GridPoint& a, const GridPoint& b, const GridPoint& c,
                        GridPoint& out, PathPointArray* avoid);
bool FindCornerPosition(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, const GridPoint& c,
                        GridPoint& out, PathPointArray* avoid);

// A point near g seen from g in the direction from a (or against it); g when none.
void FindFlankPoint(const CubeCell& cell, const GridPoint& a, const GridPoint& g, GridPoint& out,
                    PathPointArray* avoid, bool sameDirection);
bool FindFlankPoint(const CubeCellMap& map, const GridPoint& a, const GridPoint& g, GridPoint& out,
                    PathPointArray* avoid, bool sameDirection);

// The four switches of an engagement search, handed to the line tests in this
// order (see LineModes); the third also asks for throwing range.
struct EngageModes {
    bool m1 = false, m2 = false, m3 = false, m4 = false;
};

// Where the searcher `self` at a can engage the target point b (the target
// character's Char, when given, is traced to).
bool RateEngagePositions(const CubeCell& cell, const GridPoint& a, const GridPoint& b, Char* self, Char* targetChar,
                         bool targetCrouch, PathPointArray& list, int32_t maxDist, int32_t minTargetDist,
                         const EngageModes& modes, PathPointArray* avoid, bool strict);

struct EngageResult {
    GridPoint point;
    uint8_t kind = 0;
    uint8_t lowThreat = 0;
};

bool FindEngagePosition(const CubeCellMap& map, const GridPoint& a, const GridPoint& b, Char* self, Char* targetChar,
                        bool targetCrouch, EngageResult& out, int32_t maxDist, int32_t minTargetDist,
                        const EngageModes& modes, PathPointArray* avoid, bool strict, uint8_t side,
                        bool clearedOnly);
