// The text map of the cells in the AI debug file, and the node overlay.
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/nav/AIDebugLog.h"
#include "ai/nav/CubeCellMap.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/math/ScreenVertex.h"

namespace {

NavDebugLineSink gLineSink;

// Packs the parts as 0xRRGGBB with the top byte zero, so Colour(200, 0, 200) gives 0xC800C8. The
// parts are not masked and must stay within 0 to 255.
uint32_t Colour(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

} // namespace

void SetNavDebugLineSink(NavDebugLineSink sink) { gLineSink = std::move(sink); }

// Appends one field of the text map to out, built from the step masks, the nodes near the stand
// point and the two heights. A point without floor ends after one character, before its heights
// are read.
void NavCube::DumpPoint(const CubeCell& cell, int p, std::string& out) const {
    if (!HasAnyFloor(p)) {
        out += HasUsableBit(p, kUsableSet) ? "." : "*";
        return;
    }
    p = Idx(p);
    if (IsPointUsable(p)) {
        bool any = false;
        if (upMask[p] & 0xFF) out += "^", any = true;
        if (downMask[p] & 0xFF) out += "v", any = true;
        // The first direction whose level bit is clear, although a usable point lies there on the
        // same level, adds an X. One hit is enough, so a point with several such directions still
        // shows a single X.
        for (int e = 0; e < 8; ++e) {
            if ((levelMask[p] >> e) & 1) continue;
            int q = 0;
            int32_t k = cell.NeighbourStep(static_cast<int32_t>(linearIndex), p, DirStep{int8_t(e), kLevelSame}, q);
            if (k >= 0 && cell.cubes[k].IsPointUsable(q)) {
                out += "X";
                any = true;
                break;
            }
        }
        if (!any) out += " ";
        GridPoint s;
        GetStandPoint(p, s);
        bool cover = false, passage = false, escape = false;
        if (gCubeCellMap && gCubeCellMap->FindNodeNear(s, kGrid12, cover, passage, escape)) {
            if (cover) out += "C";
            if (escape) out += "E";
            // The letters add up: a passage that also gives cover prints CP. W is left for a node
            // with none of the three marks.
            if (passage) out += "P";
            else if (!cover && !escape) out += "W";
        }
    } else {
        out += "*";
    }
    GridPoint s;
    GetStandPoint(p, s);
    if (gCubeCellMap && gCubeCellMap->IsNearThreatNode(s, kGrid12)) out += "T";
    char text[24];
    // Heights print in whole steps of 11: a floor height of 10 prints nothing, 25 prints 2.
    if (floorHeight[p] / 11 > 0) {
        std::snprintf(text, sizeof text, "%d", floorHeight[p] / 11);
        out += text;
    }
    // The dash is a separator, not a sign. A floor height of 5 and a settle height of 20 differ by
    // 15, so this adds -1, from 20 / 11.
    if (int(settleHeight[p]) - int(floorHeight[p]) >= 11) {
        std::snprintf(text, sizeof text, "-%d", settleHeight[p] / 11);
        out += text;
    }
}

// Writes the cell level by level, with iz falling from row to row. A cube row gives three text
// lines, started from points 7, 6 and 5 and headed by their z; the footer gives three x values per
// cube. Mode 0 prints points, other modes print cover.
void CubeCell::Dump(int mode) const {
    char text[160];
    std::snprintf(text, sizeof text, "CELL %d - %s\n", cellIndex, PrimaryName());
    AIDebugLog::Write(text);
    if (cubeCount <= 0) return;
    for (int iy = 0; iy <= usedMax[1] && iy < ny; ++iy) {
        const NavCube* first = CubeAt(0, iy, 0);
        std::snprintf(text, sizeof text, "Level %d / %d \n", iy, first ? first->centre.y : 0);
        AIDebugLog::Write(text);
        if (iy > 0) AIDebugLog::Write("\n");
        for (int iz = usedMax[2]; iz >= usedMin[2] && iz >= 0; --iz) {
            for (int start : {7, 6, 5}) {
                const NavCube* cube = CubeAt(usedMin[0], iy, iz);
                if (!cube) continue;
                GridPoint s;
                cube->GetStandPoint(start, s);
                std::string row;
                std::snprintf(text, sizeof text, "%d\t", s.z);
                row += text;
                int32_t k = LinearIndex(usedMin[0], iy, iz);
                int p = start;
                while (k >= 0) {
                    if (mode == 0) cubes[k].DumpPoint(*this, p, row);
                    else cubes[k].DumpCover(p, row);
                    row += "\t";
                    int q = 0;
                    // The step answers with the next cube in k and the point inside it in q, so
                    // both must move on together. A negative k ends the row.
                    k = NeighbourStep(k, p, DirStep{2, kLevelSame}, q);
                    p = q;
                }
                row += "\n";
                AIDebugLog::Write(row.c_str());
            }
        }
        std::string footer = "\t";
        for (int ix = usedMin[0]; ix <= usedMax[0] && ix < nx; ++ix) {
            const NavCube* cube = CubeAt(ix, iy, usedMin[2]);
            if (!cube) continue;
            for (int p : {6, 8, 2}) {
                GridPoint s;
                cube->GetStandPoint(p, s);
                std::snprintf(text, sizeof text, "%d\t", s.x);
                footer += text;
            }
        }
        footer += "\n";
        AIDebugLog::Write(footer.c_str());
    }
}

void CubeCellMap::DumpAll(int mode) const {
    for (int i = 0; i < cellCount; ++i) cells[i].Dump(mode);
}

// Draws the viewer's cell: an upright marker per node and a short stub per link or ignored
// direction. An unset viewer, or one in no cell, returns before a list is sent.
void CubeCellMap::ShowNodePaths(const GridPoint& viewer) const {
    if (!IsGridPointSet(viewer)) return;
    GVector w;
    GridToWorld(viewer, w);
    uint16_t c = FindCellForPoint(w.x, w.y, w.z);
    if (c == 65535) return;
    const CubeCell& cell = cells[c];
    std::vector<NavDebugLine> lines;
    auto add = [&lines](const GridPoint& a, const GridPoint& b, uint32_t colour) {
        GVector wa, wb;
        GridToWorld(a, wa);
        GridToWorld(b, wb);
        lines.push_back({wa, colour});
        lines.push_back({wb, colour});
    };
    for (int i = 0; i < cell.waypointCount; ++i) {
        const WaypointNodeRecord& r = *cell.waypoints[i];
        // The first match wins, so a passage that is also an escape or cover node shows the
        // passage colour.
        uint32_t marker = r.IsPassage()  ? Colour(150, 0, 0)
                          : r.isEscape   ? Colour(0, 255, 0)
                          : r.isCover    ? Colour(0, 0, 255)
                                         : Colour(32, 127, 64);
        GridPoint top = r.point;
        top.y += kGrid12;
        add(r.point, top, marker);
        for (int d = 0; d < 8; ++d) {
            if (!r.links[d] && ((r.ignoreMask >> d) & 1)) {
                GridPoint end = r.point;
                end.StepLevel(d, 17);
                add(r.point, end, Colour(200, 0, 200));
            } else if (r.links[d]) {
                GridPoint a = r.point;
                // A node draws at most half the way to its link, so the stubs of two nodes linked
                // both ways do not overlap. A distance of 20 gives 10; 60 gives 30, which the cap
                // cuts to 15.
                int32_t half = TruncatedRoot(UpdateDistanceSqPlain(a, r.links[d]->point)) / 2;
                if (half > 15) half = 15;
                GridPoint end;
                GridPoint::PointToward(r.point, r.links[d]->point, half, end);
                add(r.point, end, Colour(0, 127, 64));
            }
        }
    }
    if (gLineSink) {
        gLineSink(lines.data(), int(lines.size()), false);
        return;
    }
    if (!gEngineGlobals->game) return;
    std::vector<GScreenVertex> records(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        GScreenVertex& v = records[i];
        v = GScreenVertex{};
        v.x = lines[i].point.x;
        v.y = lines[i].point.y;
        v.z = lines[i].point.z;
        v.diffuse = lines[i].colour;
    }
    gEngineGlobals->game->SetDebugLines(records.data(), int(records.size()), 0);
}
