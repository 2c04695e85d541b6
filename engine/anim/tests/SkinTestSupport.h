#pragma once
// Skins over small meshes, a scene that puts every skin in one cell with a given light list,
// and a draw target that keeps what it was given.
#include <vector>

#include "AnimTestSupport.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"

class OneCellScene : public GSkinScene {
public:
    void PlaceInCells(GRenderable& renderable) override {
        GCell* cell = reinterpret_cast<GCell*>(&cellMark_);
        renderable.SetCells(inCell ? &cell : nullptr, inCell ? 1 : 0);
    }
    int32_t CellLights(GCell*, GSkinLight* out, int32_t max) override {
        int32_t n = 0;
        for (const GSkinLight& l : lights)
            if (n < max) out[n++] = l;
        return n;
    }
    bool inCell = true;
    std::vector<GSkinLight> lights;

private:
    int cellMark_ = 0;
};

class RecordingTarget : public GSkinDrawTarget {
public:
    struct Call {
        std::vector<GScreenVertex> vertices;
        std::vector<uint16_t> indices;
        GResource* texture;
    };
    bool CullBox(const GBounds&) override { return cullAll; }
    void DrawIndexedTriangles(const GScreenVertex* v, int32_t vc, const uint16_t* i, int32_t ic,
                              GResource* texture) override {
        calls.push_back({std::vector<GScreenVertex>(v, v + vc), std::vector<uint16_t>(i, i + ic), texture});
    }
    void CountPolygons(uint32_t u, uint32_t c) override { unclipped += u, clipped += c; }
    bool cullAll = false;
    std::vector<Call> calls;
    uint32_t unclipped = 0, clipped = 0;
};

class SkinTest : public AnimTest {
protected:
    GSkin* MakeSkin(const figgen::MeshDesc& desc, bool withScene = true) {
        files->Put("mesh.gsm", figgen::WriteGsm(desc));
        dataHandle = game->FindOrCreateSkinRes("mesh", false);
        // A fresh skin each call, so that no state of an earlier one carries over.
        const std::string name = skinCount++ == 0 ? "skin" : "skin" + std::to_string(skinCount);
        const ResourceHandle h = game->FindOrCreateSkin(name.c_str(), 0, dataHandle, 0);
        GSkin* skin = game->GetSkin(h);
        if (withScene) skin->scene = &scene;
        skin->Lock();
        return skin;
    }
    // A view from (5, y, z) looking down -x at the plane x = -1: view z = 5 - x.
    GSkinView View() {
        GSkinView v;
        v.transform = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 5}}};
        v.eye = {5.0f, 0.3f, 0.3f};
        v.planes = planes.data();
        v.planeCount = static_cast<int32_t>(planes.size());
        return v;
    }
    // The next frame: poses computed now count as new.
    static void NextFrame() { ++gEngineGlobals->frameNumber; }

    OneCellScene scene;
    int skinCount = 0;
    ResourceHandle dataHandle = 0;
    std::vector<GPlane> planes = {{{0, 0, 1}, -1.0f}}; // in front of z = 1
};
