#include "tools/scenec/GridBuilding.h"

#include <sstream>

namespace scenec {
namespace {

constexpr int kCell = 320; // grid pitch
constexpr int kWall = 16;

// Sizes vary with the position, repeatably.
int Vary(int column, int row, int salt, int range) {
    unsigned h = static_cast<unsigned>(column * 73856093) ^ static_cast<unsigned>(row * 19349663) ^
                 static_cast<unsigned>(salt * 83492791);
    return static_cast<int>(h % static_cast<unsigned>(range));
}

} // namespace

std::string GridBuildingSource(int columns, int rows) {
    std::ostringstream s;
    // Room (c, r) spans x from c * pitch to its east wall and z likewise; the gap to the next is one wall.
    const auto east = [&](int c, int r) { return c * kCell + kCell - kWall - 16 * Vary(c, r, 1, 3); };
    const auto north = [&](int c, int r) { return r * kCell + kCell - kWall - 16 * Vary(c, r, 2, 3); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int height = 112 + 16 * Vary(c, r, 3, 4);
            s << "room r" << c << "_" << r << "\n    box " << c * kCell << " 0 " << r * kCell << "  " << east(c, r)
              << " " << height << " " << north(c, r) << "\n    texture walls wall" << Vary(c, r, 4, 5)
              << "\n    texture floor floor" << Vary(c, r, 5, 3) << "\nend\n";
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // East doorway: from this room's east wall to the next room's west wall at x = (c + 1) * pitch.
            if (c + 1 < columns) {
                const int z = r * kCell + 64 + 16 * Vary(c, r, 6, 6);
                const int x0 = east(c, r);
                // The gap is one wall where the room runs to its full size, wider where it is smaller.
                s << "doorway e" << c << "_" << r << " r" << c << "_" << r << " r" << c + 1 << "_" << r << "\n    box "
                  << x0 << " 0 " << z << "  " << (c + 1) * kCell << " 96 " << z + 64 << "\nend\n";
            }
            if (r + 1 < rows) {
                const int x = c * kCell + 64 + 16 * Vary(c, r, 7, 6);
                const int z0 = north(c, r);
                s << "doorway n" << c << "_" << r << " r" << c << "_" << r << " r" << c << "_" << r + 1 << "\n    box "
                  << x << " 0 " << z0 << "  " << x + 64 << " 96 " << (r + 1) * kCell << "\nend\n";
            }
        }
    s << "door d0\n    box " << east(0, 0) + 4 << " 0 64  " << east(0, 0) + 8
      << " 96 128\n    key classname door\nend\n";
    s << "entity\n    key classname worldspawn\nend\n";
    return s.str();
}

} // namespace scenec
