#pragma once
// Vertex formats of the polygon pipeline. Before projection x, y, z hold the point in object or view
// space; after it, screen x and y in pixels and the depth-buffer value.
#include <cstddef>
#include <cstdint>

// Format 0x1C4: position, reciprocal w, diffuse ARGB, specular ARGB (its alpha is the fog factor), u, v.
struct GScreenVertex {
    float x, y, z;
    float rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(GScreenVertex) == 32);
static_assert(offsetof(GScreenVertex, diffuse) == 16 && offsetof(GScreenVertex, u) == 24);

// Format 0x2C4: the same with a second coordinate pair for the lightmap stage.
struct GScreenVertex2 {
    float x, y, z;
    float rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
    float u2, v2;
};
static_assert(sizeof(GScreenVertex2) == 40);
static_assert(offsetof(GScreenVertex2, diffuse) == 16 && offsetof(GScreenVertex2, u2) == 32);
