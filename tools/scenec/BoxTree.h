#pragma once
// A plane tree over axis-aligned boxes: every leaf is wholly inside one box
// or outside them all. For the world the boxes are the open spaces (rooms and
// doorway halves) and the rest is solid; for a door the box is the solid.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/scenec/FaceRect.h"

namespace scenec {

struct SpaceBox {
    Box box;
    int cell = -1; // the world cell of an open space; -1 for none
};

struct TreeNode {
    bool leaf = false;
    // Interior: the plane axis = at, front on the high side.
    int axis = 0;
    float at = 0;
    int front = -1, back = -1;
    // Leaf: inside a box or not, the box's cell, and the faces it holds.
    bool inside = false;
    int cell = -1;
    // The part of space the node covers.
    Box region;
    std::vector<FaceRect> faces;
};

class BoxTree {
public:
    explicit BoxTree(std::vector<SpaceBox> boxes);

    // Nodes in pre-order (the root is node 0).
    void Build();
    // Cuts the face by the planes it crosses and hands each piece to the leaf
    // in front of it, which must be open (insideIsOpen tells which leaves are).
    bool Place(const FaceRect& face, bool insideIsOpen, std::string& error);

    const std::vector<TreeNode>& Nodes() const { return nodes_; }

private:
    int Split(const Box& region, const std::vector<int>& members);
    bool PlaceAt(int node, const FaceRect& face, bool insideIsOpen, std::string& error);

    std::vector<SpaceBox> boxes_;
    std::vector<TreeNode> nodes_;
};

} // namespace scenec
