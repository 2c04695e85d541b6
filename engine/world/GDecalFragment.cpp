#include "engine/world/GDecalFragment.h"

#include <cstring>

GDecalFragment::GDecalFragment(uint32_t decalHandle, const GScreenVertex* from, const float* secondFrom, uint32_t n)
    : handle(decalHandle), count(n) {
    if (n == 0) return;
    vertices = static_cast<GScreenVertex*>(TrackedNew(sizeof(GScreenVertex) * n));
    if (from) std::memcpy(vertices, from, sizeof(GScreenVertex) * n);
    second = static_cast<float*>(TrackedNew(sizeof(float) * 2 * n));
    if (secondFrom)
        std::memcpy(second, secondFrom, sizeof(float) * 2 * n);
    else
        std::memset(second, 0, sizeof(float) * 2 * n);
}

GDecalFragment::~GDecalFragment() {
    TrackedDelete(vertices);
    TrackedDelete(second);
}

void FreeDecalFragments(GDecalFragment* first) {
    while (first) {
        GDecalFragment* next = first->next;
        delete first;
        first = next;
    }
}
