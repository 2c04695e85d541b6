/*
 * Builds the net graph as an indicator with a fixed text box, shown from construction on.
 */
#include "ui/hud/HudShellElements.h"

#include "ui/hud/HudGame.h"

namespace {

const plat::Rect kTextBox{0, 0, 150, 21};
const plat::Point kNoOffset{0, 0};

} // namespace

UINetGraph::UINetGraph(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset) {
    Show();
}
