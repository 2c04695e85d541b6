/*
 * Divides all of space by planes taken from the faces of the given boxes until each region is
 * either filled by one box or free of them, then files faces into the resulting leaves. Build
 * makes the node array through the recursive Split, and Place walks that array from node 0, so
 * Build has to come first. Nodes refer to each other by index because the array grows while the
 * tree is being made. The boxes are expected to have disjoint insides; they may share faces.
 */
#include "tools/scenec/BoxTree.h"

#include <cstdlib>
#include <limits>

namespace scenec {
namespace {

// Stands for unbounded. The root region reaches this far on both sides, so a box of ordinary size
// never contains it and its own faces must be cut out first.
constexpr float kFar = std::numeric_limits<float>::max();

bool Contains(const Box& outer, const Box& inner) {
    for (int a = 0; a < 3; ++a)
        if (inner.min[a] < outer.min[a] || inner.max[a] > outer.max[a]) return false;
    return true;
}

// Strict comparisons: a box from 0 to 10 does not meet a region starting at 10, so Split sends a
// box ending on the plane to one side only.
bool InteriorsMeet(const Box& a, const Box& b) {
    for (int i = 0; i < 3; ++i)
        if (!(a.min[i] < b.max[i] && b.min[i] < a.max[i])) return false;
    return true;
}

} // namespace

BoxTree::BoxTree(std::vector<SpaceBox> boxes) : boxes_(std::move(boxes)) {}

// Clearing the nodes also drops faces placed earlier. Without boxes the root becomes a single leaf
// that is not inside.
void BoxTree::Build() {
    nodes_.clear();
    Box everywhere;
    for (int a = 0; a < 3; ++a) {
        everywhere.min[a] = -kFar;
        everywhere.max[a] = kFar;
    }
    std::vector<int> all(boxes_.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    Split(everywhere, all);
}

int BoxTree::Split(const Box& region, const std::vector<int>& members) {
    const int index = static_cast<int>(nodes_.size());
    nodes_.push_back({});
    nodes_[index].region = region;
    if (members.empty()) {
        nodes_[index].leaf = true;
        return index;
    }
    // If the lone box does not fill the region, one of its faces lies strictly within the region
    // and gives the next plane.
    if (members.size() == 1 && Contains(boxes_[members[0]].box, region)) {
        nodes_[index].leaf = true;
        nodes_[index].inside = true;
        nodes_[index].cell = boxes_[members[0]].cell;
        return index;
    }
    // The plane through a box face that cuts the fewest boxes, then the most even split.
    int bestAxis = -1;
    float bestAt = 0;
    long bestScore = 0;
    for (int m : members)
        for (int axis = 0; axis < 3; ++axis)
            for (float at : {boxes_[m].box.min[axis], boxes_[m].box.max[axis]}) {
                // A plane on the region's border would leave one side empty and the other
                // unchanged, and the recursion would never end.
                if (!(at > region.min[axis] && at < region.max[axis])) continue;
                long cut = 0, low = 0, high = 0;
                for (int other : members) {
                    const Box& b = boxes_[other].box;
                    if (b.min[axis] < at && b.max[axis] > at)
                        ++cut;
                    else if (b.max[axis] <= at)
                        ++low;
                    else
                        ++high;
                }
                // One cut outweighs any imbalance below a million boxes: no cuts with 5 low and 0
                // high scores 5 and beats one cut with 3 low and 2 high, which scores 1000001.
                const long score = cut * 1000000 + std::labs(low - high);
                if (bestAxis < 0 || score < bestScore) {
                    bestAxis = axis;
                    bestAt = at;
                    bestScore = score;
                }
            }
    if (bestAxis < 0) {
        // Cannot happen for boxes with disjoint insides; a leaf keeps the tree finite all the same.
        nodes_[index].leaf = true;
        return index;
    }
    TreeNode& node = nodes_[index];
    node.axis = bestAxis;
    node.at = bestAt;
    Box front = region, back = region;
    front.min[bestAxis] = bestAt;
    back.max[bestAxis] = bestAt;
    std::vector<int> inFront, inBack;
    // A box that crosses the plane goes into both lists.
    for (int m : members) {
        if (InteriorsMeet(boxes_[m].box, front)) inFront.push_back(m);
        if (InteriorsMeet(boxes_[m].box, back)) inBack.push_back(m);
    }
    // This call may grow nodes_ and leave the node reference dangling, so the child indexes are
    // stored through nodes_[index] afterwards.
    const int f = Split(front, inFront);
    const int b = Split(back, inBack);
    nodes_[index].front = f;
    nodes_[index].back = b;
    return index;
}

bool BoxTree::Place(const FaceRect& face, bool insideIsOpen, std::string& error) {
    return PlaceAt(0, face, insideIsOpen, error);
}

bool BoxTree::PlaceAt(int index, const FaceRect& face, bool insideIsOpen, std::string& error) {
    TreeNode& node = nodes_[index];
    if (node.leaf) {
        if (node.inside != insideIsOpen) {
            error = "a face lies against solid on both sides (rooms or doorways overlap?)";
            return false;
        }
        node.faces.push_back(face);
        return true;
    }
    if (face.axis == node.axis) {
        // A face on the plane belongs to the side it faces.
        const bool front = face.at > node.at || (face.at == node.at && face.positive);
        return PlaceAt(front ? node.front : node.back, face, insideIsOpen, error);
    }
    int u, v;
    OtherAxes(face.axis, u, v);
    // lo and hi hold the extents along u and v in that order, so k picks the one the plane cuts.
    const int k = node.axis == u ? 0 : 1;
    if (face.hi[k] <= node.at) return PlaceAt(node.back, face, insideIsOpen, error);
    if (face.lo[k] >= node.at) return PlaceAt(node.front, face, insideIsOpen, error);
    // A face from 0 to 10 cut at 4 becomes 0 to 4 for the back and 4 to 10 for the front.
    FaceRect low = face, high = face;
    low.hi[k] = node.at;
    high.lo[k] = node.at;
    const int backIndex = node.back, frontIndex = node.front;
    // A failure in the back piece skips the front one; pieces already filed stay in their leaves.
    return PlaceAt(backIndex, low, insideIsOpen, error) && PlaceAt(frontIndex, high, insideIsOpen, error);
}

} // namespace scenec
