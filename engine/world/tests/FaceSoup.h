/*
 * Collects faces given as corner lists and turns them into the arrays and the node that contact
 * and drawing code reads. Face just stores its input and returns the soup, so calls can be
 * chained; Build does the work and leaves the soup unchanged, so one soup can fill several solids.
 * Faces share no vertices, even where they meet, so vertex, corner and texture coordinate counts
 * are equal. A face needs three or more corners, the first three not in one line, as they give its
 * normal.
 */
#pragma once
// A solid made of loose faces, each with its own plane, all listed by one
// collision node: the smallest fixture for the contact tests.
#include <initializer_list>
#include <vector>

#include "engine/math/GBounds.h"
#include "engine/math/GVector.h"
#include "engine/world/GCollisionNode.h"
#include "engine/world/GSolid.h"

class FaceSoup {
public:
    // Corners in order; the normal follows (c1 - c0) x (c2 - c0).
    FaceSoup& Face(std::initializer_list<GVector> corners, uint16_t flags = 0) {
        faces_.push_back({std::vector<GVector>(corners), flags});
        return *this;
    }
    // Fills the solid's arrays (one open leaf holds every face) and the node.
    void Build(GSolid& solid, GCollisionNode& node) const {
        uint32_t corners = 0;
        for (const auto& f : faces_)
            corners += static_cast<uint32_t>(f.corners.size());
        const auto n = static_cast<uint32_t>(faces_.size());
        solid.faceCount = solid.planeCount = n;
        solid.vertexCount = solid.cornerCount = solid.texCoordCount = corners;
        solid.faces.Allocate(n);
        solid.polygons.Allocate(n);
        solid.planes.Allocate(n);
        solid.mappings.Allocate(n);
        solid.vertices.Allocate(corners);
        solid.texCoords.Allocate(corners);
        solid.cornerVertices.Allocate(corners);
        solid.cornerTexCoords.Allocate(corners);
        solid.nodeCount = 1;
        solid.root = 0;
        solid.nodes.Allocate(1);
        solid.nodes[0].front = static_cast<uint16_t>(n);
        std::vector<uint16_t> all;
        GBounds box = GBounds::Empty();
        // Runs on across the faces, so it is both the next free vertex and the first corner of the
        // next face: with quads, 0, 4, 8.
        uint32_t k = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const auto& f = faces_[i];
            solid.faces[i].flags = f.flags;
            solid.polygons[i].firstCorner = k;
            solid.polygons[i].plane = static_cast<uint16_t>(i);
            // Eight bits hold the corner count and sixteen the face index, so 255 corners and
            // 65536 faces are the most these fields can tell apart.
            solid.polygons[i].cornerCount = static_cast<uint8_t>(f.corners.size());
            GVector e1, e2, normal;
            f.corners[1].Subtract(f.corners[0], e1);
            f.corners[2].Subtract(f.corners[0], e2);
            GVector::Cross(normal, e1, e2);
            normal.Normalize();
            // Makes normal · p + d zero on the face and positive in front: a wall at z = 0.5
            // facing +z gets d = -0.5.
            solid.planes[i] = {normal, -normal.Dot(f.corners[0])};
            for (const GVector& c : f.corners) {
                solid.vertices[k] = c;
                solid.cornerVertices[k] = k;
                solid.cornerTexCoords[k] = k;
                ExtendBounds(box, c);
                ++k;
            }
            all.push_back(static_cast<uint16_t>(i));
        }
        node.SetFaces(all.data(), n);
        // The bounds are tight, so a lone floor gives a box of no height.
        node.min = box.min;
        node.max = box.max;
    }

private:
    struct Loose {
        std::vector<GVector> corners;
        uint16_t flags;
    };
    std::vector<Loose> faces_;
};
