#pragma once
// A line-list variable: the entity's own set of coloured segments in the world.
#include <cstdint>

#include "game/entity/Lines3D.h"
#include "game/entity/NetVar.h"

class NetVarBBox;

class NetVarLines3D : public NetVar {
public:
    // The most points SetLines takes.
    static constexpr int32_t kMaxPoints = 100;

    explicit NetVarLines3D(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) {}

    uint32_t GetTypeCode() const override { return kVarLineList; }
    bool Load(GStream&) override { return true; }
    bool Save(GStream&) override { return true; }
    int ToText(char* buffer, size_t size) override;

    void SetColor(uint32_t colour) { lines_.colour = colour; }
    // 16 segments of a horizontal circle round the centre.
    void SetCircle(const GVector& centre, float radius);
    // The 12 edges of the box.
    void SetBox(const GVector& offset, const NetVarBBox& box);
    void SetLines(const GVector& offset, const GVector* points, int32_t count);
    int32_t GetRenderObject(GRenderable** out, int32_t room);

    Lines3D& Lines() { return lines_; }

private:
    Lines3D lines_;
};
