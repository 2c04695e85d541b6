// The ring walk over a cell's lattice, against a plain walk of each ring's
// perimeter: the same cubes in the same order with the same ring, from bases
// in the middle, on the edges and in the corners, with rings wider than the
// lattice and over several levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/nav/CubeCell.h"

namespace {

struct Visit {
    int32_t cube;
    int ring;
    bool operator==(const Visit&) const = default;
};

std::string Text(const std::vector<Visit>& visits) {
    std::string out;
    for (const Visit& v : visits) out += std::to_string(v.cube) + "/" + std::to_string(v.ring) + " ";
    return out;
}

// An nx by ny by nz lattice of cubes with floors, levels lo..hi in use.
void MakeLattice(CubeCell& cell, int nx, int ny, int nz, int lo, int hi) {
    cell.nx = static_cast<int16_t>(nx);
    cell.ny = static_cast<int16_t>(ny);
    cell.nz = static_cast<int16_t>(nz);
    cell.cubeCount = nx * ny * nz;
    cell.cubes = std::make_unique<NavCube[]>(cell.cubeCount);
    cell.gridMin = MakeGridPoint(0, 0, 0);
    cell.multiLevel = ny > 1 ? 1 : 0;
    cell.usedMin[1] = static_cast<int16_t>(lo);
    cell.usedMax[1] = static_cast<int16_t>(hi);
}

// Each ring from (r, 0): up to (r, r), across to (-r, r), down to (-r, -r), across to (r, -r), up to (r, -1).
std::vector<Visit> PlainWalk(const CubeCell& cell, int bx, int by, int bz, int rings) {
    std::vector<Visit> out;
    const int levels[5] = {0, 1, -1, 2, -2};
    for (int l = 0; l < (cell.multiLevel ? 5 : 1); ++l) {
        const int y = by + levels[l];
        if (l > 0 && (y < cell.usedMin[1] || y > cell.usedMax[1])) continue;
        for (int r = 0; r < rings; ++r) {
            std::vector<std::pair<int, int>> ring;
            if (r == 0) ring.push_back({0, 0});
            for (int z = 0; r > 0 && z <= r; ++z) ring.push_back({r, z});
            for (int x = r - 1; r > 0 && x >= -r; --x) ring.push_back({x, r});
            for (int z = r - 1; r > 0 && z >= -r; --z) ring.push_back({-r, z});
            for (int x = -r + 1; r > 0 && x <= r; ++x) ring.push_back({x, -r});
            for (int z = -r + 1; r > 0 && z < 0; ++z) ring.push_back({r, z});
            for (auto [dx, dz] : ring) {
                const int x = bx + dx, z = bz + dz;
                if (cell.InLattice(x, y, z)) out.push_back({cell.LinearIndex(x, y, z), r});
            }
        }
    }
    return out;
}

// The lattice position of a point, as the signed divide and clamp worked it out, on both sides of
// every face, a cube and more below the corner, and with lattices of one level and of none.
TEST(CandidateWalk, GridToLatticeMatchesTheSignedDivide) {
    const auto signedAxis = [](int64_t v, int n) { return int(v < 0 ? 0 : v >= n ? (n > 0 ? n - 1 : 0) : v); };
    const int32_t offsets[] = {-2000000000, -100000, -73, -72, -37, -36, -25, -24, -23, -1, 0, 1, 11, 23, 24, 35, 36,
                               47, 48, 71, 72, 95, 96, 239, 240, 100000, 2000000000};
    const int sizes[][3] = {{4, 3, 5}, {1, 1, 1}, {7, 1, 2}, {0, 0, 0}, {3, 0, 2}};
    for (const auto& size : sizes) {
        CubeCell cell;
        cell.nx = static_cast<int16_t>(size[0]);
        cell.ny = static_cast<int16_t>(size[1]);
        cell.nz = static_cast<int16_t>(size[2]);
        cell.gridMin = MakeGridPoint(-30, 12, 500);
        for (int32_t ox : offsets)
            for (int32_t oz : {-25, 0, 30, 1000}) {
                const int32_t oy = ox / 3;
                const GridPoint g = MakeGridPoint(cell.gridMin.x + ox, cell.gridMin.y + oy, cell.gridMin.z + oz);
                int ix = -1, iy = -1, iz = -1;
                cell.GridToLattice(g, ix, iy, iz);
                EXPECT_EQ(ix, signedAxis((int64_t(g.x) - cell.gridMin.x) / 24, cell.nx)) << ox;
                EXPECT_EQ(iy, cell.ny == 1 ? 0 : signedAxis((int64_t(g.y) - cell.gridMin.y) / 36, cell.ny)) << oy;
                EXPECT_EQ(iz, signedAxis((int64_t(g.z) - cell.gridMin.z) / 24, cell.nz)) << oz;
            }
    }
}

TEST(CandidateWalk, LatticeBoundsHoldOnEveryFace) {
    CubeCell cell;
    MakeLattice(cell, 3, 2, 4, 0, 1);
    for (int x = -2; x <= 4; ++x)
        for (int y = -2; y <= 3; ++y)
            for (int z = -2; z <= 5; ++z) {
                const bool inside = x >= 0 && x < 3 && y >= 0 && y < 2 && z >= 0 && z < 4;
                EXPECT_EQ(cell.InLattice(x, y, z), inside) << x << " " << y << " " << z;
                EXPECT_EQ(cell.CubeAt(x, y, z) != nullptr, inside);
            }
}

TEST(CandidateWalk, VisitsWhatAPlainPerimeterWalkVisitsInItsOrder) {
    struct Case {
        const char* name;
        int nx, ny, nz, lo, hi;
        int bx, by, bz, rings;
    } cases[] = {
        {"middle of a wide floor", 9, 1, 7, 0, 0, 4, 0, 3, 3},
        {"corner, rings past every edge", 3, 1, 2, 0, 0, 0, 0, 0, 7},
        {"far corner", 5, 1, 4, 0, 0, 4, 0, 3, 6},
        {"against one edge", 12, 1, 5, 0, 0, 6, 0, 0, 5},
        {"narrow strip", 1, 1, 10, 0, 0, 0, 0, 5, 8},
        {"one cube", 1, 1, 1, 0, 0, 0, 0, 0, 4},
        {"levels above and below", 4, 4, 3, 0, 3, 1, 1, 2, 4},
        {"levels, top only partly in use", 3, 3, 3, 0, 1, 2, 2, 0, 5},
    };
    for (const Case& c : cases) {
        CubeCell cell;
        MakeLattice(cell, c.nx, c.ny, c.nz, c.lo, c.hi);
        CandidateIterator it;
        cell.SetUpIterator(it, MakeGridPoint(24 * c.bx + 12, 36 * c.by + 18, 24 * c.bz + 12), c.rings, false);
        std::vector<Visit> walked;
        for (int32_t k; (k = cell.NextCandidateCube(it, kGridUnset)) >= 0 && walked.size() < 2000;)
            walked.push_back({k, it.ring});
        const std::vector<Visit> plain = PlainWalk(cell, c.bx, c.by, c.bz, c.rings);
        EXPECT_EQ(Text(walked), Text(plain)) << c.name;
    }
}

// Every base of small lattices, so that each side of each ring runs off the lattice at either end,
// comes back onto it, or misses it altogether.
TEST(CandidateWalk, FromEveryBaseOfSmallLatticesMatchesThePlainWalk) {
    struct Lattice {
        int nx, ny, nz, lo, hi, rings;
    } lattices[] = {{6, 1, 4, 0, 0, 9}, {1, 1, 5, 0, 0, 7}, {7, 1, 2, 0, 0, 10}, {3, 3, 4, 0, 2, 6}};
    for (const Lattice& l : lattices) {
        CubeCell cell;
        MakeLattice(cell, l.nx, l.ny, l.nz, l.lo, l.hi);
        for (int by = 0; by < l.ny; ++by)
            for (int bz = 0; bz < l.nz; ++bz)
                for (int bx = 0; bx < l.nx; ++bx)
                    for (int rings = 1; rings <= l.rings; ++rings) {
                        CandidateIterator it;
                        cell.SetUpIterator(it, MakeGridPoint(24 * bx + 12, 36 * by + 18, 24 * bz + 12), rings, false);
                        std::vector<Visit> walked;
                        for (int32_t k; (k = cell.NextCandidateCube(it, kGridUnset)) >= 0 && walked.size() < 4000;)
                            walked.push_back({k, it.ring});
                        EXPECT_EQ(Text(walked), Text(PlainWalk(cell, bx, by, bz, rings)))
                            << l.nx << "x" << l.ny << "x" << l.nz << " from " << bx << "," << by << "," << bz
                            << " over " << rings << " rings";
                    }
    }
}

} // namespace
