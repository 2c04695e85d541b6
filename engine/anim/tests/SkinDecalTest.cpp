#include <algorithm>
#include <cmath>

#include "SkinDrawSupport.h"
#include "engine/anim/GSkinDecal.h"

namespace {

// The fixture's triangle lies in the plane x = -1, facing +x, corners (y, z) = (0, 0), (1, 0), (0, 1).
class SkinDecalTest : public SkinDrawTest {
protected:
    // A decal 2 across and 2 up projected along direction from 1 unit in front of the point (y, z).
    GDecal Decal(float y, float z, GVector direction = {-1, 0, 0}, float depth = 2.0f) {
        handle = decals.Add(nullptr, 11, 7);
        return GDecal(handle, {-1.0f - direction.x, y - direction.y, z - direction.z}, direction, {0, 1, 0}, 2.0f, 2.0f,
                      depth, 0.0f, 0);
    }
    static std::vector<GSkinDecal*> Nodes(const GSkin* skin) {
        std::vector<GSkinDecal*> out;
        for (GSkinDecal* n = skin->decalHead; n; n = n->next)
            out.push_back(n);
        return out;
    }

    uint32_t handle = 0;
};

TEST_F(SkinDecalTest, DecalOnAFaceKeepsTheDecalCoordinatesOfItsWholeCorners) {
    // The decal's x runs along world z and its y along world y, from half its size below its
    // centre: u = x / size, v = 1 - y / size, also for corners outside the decal.
    struct Case {
        const char* what;
        float size, centre; // square, centred on (y, z) = (centre, centre)
        float uv[3][2];
    };
    const Case cases[] = {
        {"over the whole face", 2.0f, 0.5f, {{0.25f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.75f}}},
        {"over part of the face", 1.0f, 0.25f, {{0.25f, 0.75f}, {0.25f, -0.25f}, {1.25f, 0.75f}}},
    };
    for (const Case& c : cases) {
        GSkin* skin = MakeSkin(TriangleMesh());
        handle = decals.Add(nullptr, 2, 0);
        GDecal decal(handle, {0.0f, c.centre, c.centre}, {-1, 0, 0}, {0, 1, 0}, c.size, c.size, 2.0f, 0.0f, 0);
        skin->AddDecal(decal);
        const std::vector<GSkinDecal*> nodes = Nodes(skin);
        ASSERT_EQ(nodes.size(), 1u) << c.what;
        EXPECT_EQ(skin->decalTail, nodes[0]);
        EXPECT_EQ(nodes[0]->handle, handle);
        EXPECT_EQ(nodes[0]->face, 0);
        EXPECT_EQ(nodes[0]->material, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(nodes[0]->uv[i][0], c.uv[i][0], 1e-6f) << c.what << " " << i;
            EXPECT_NEAR(nodes[0]->uv[i][1], c.uv[i][1], 1e-6f) << c.what << " " << i;
        }
    }
}

TEST_F(SkinDecalTest, TheEngineHandsADecalToTheSkinOfTheHandle) {
    GSkin* skin = MakeSkin(TriangleMesh());
    const ResourceHandle h = game->FindOrCreateSkin("skin", 0, dataHandle, 0);
    ASSERT_EQ(game->GetSkin(h), skin);
    GDecal decal = Decal(0.25f, 0.25f);
    game->AddSkinDecal(h, decal);
    ASSERT_EQ(Nodes(skin).size(), 1u);
    EXPECT_EQ(Nodes(skin)[0]->handle, handle);

    game->AddSkinDecal(h + 1, decal); // no skin there
    game->AddSkinDecal(0, decal);
    EXPECT_EQ(Nodes(skin).size(), 1u);
}

TEST_F(SkinDecalTest, FacesTheDecalCannotReachGetNothing) {
    struct Case {
        const char* what;
        float y, z;
        GVector direction;
        float depth;
    };
    const float c85 = std::cos(85.0f * 3.14159265f / 180.0f), s85 = std::sin(85.0f * 3.14159265f / 180.0f);
    const Case cases[] = {
        {"from behind the face", 0.5f, 0.5f, {1, 0, 0}, 2.0f},
        {"at 85 degrees from head-on", 0.5f, 0.5f, {-c85, 0, s85}, 2.0f},
        {"beside the face", 5.0f, 5.0f, {-1, 0, 0}, 2.0f},
        {"too shallow to reach it", 0.5f, 0.5f, {-1, 0, 0}, 0.5f},
    };
    for (const Case& c : cases) {
        GSkin* skin = MakeSkin(TriangleMesh());
        GDecal decal = Decal(c.y, c.z, c.direction, c.depth);
        skin->AddDecal(decal);
        EXPECT_EQ(skin->decalHead, nullptr) << c.what;
    }
}

TEST_F(SkinDecalTest, HiddenMaterialTakesNoDecal) {
    GSkin* skin = MakeSkin(TriangleMesh());
    skin->materials.At(0)->flags = 0;
    GDecal decal = Decal(0.5f, 0.5f);
    skin->AddDecal(decal);
    EXPECT_EQ(skin->decalHead, nullptr);
}

TEST_F(SkinDecalTest, WrapDecalIsOrientedOntoEachFaceWithinItsDepth) {
    for (float distance : {0.5f, 3.0f}) {
        GSkin* skin = MakeSkin(TriangleMesh());
        handle = decals.Add(nullptr, 2, 0);
        GDecal decal(handle, {-1.0f + distance, 0.3f, 0.3f}, {0, 0, 0}, {0, 1, 0}, 2.0f, 2.0f, 1.0f, 0.0f, 0);
        ASSERT_TRUE(decal.wrap);
        skin->AddDecal(decal);
        EXPECT_EQ(Nodes(skin).size(), distance < 1.0f ? 1u : 0u) << distance;
        if (distance < 1.0f) {
            // Oriented along -normal, centred on its position: that point maps to the middle of the decal.
            GVector local;
            decal.worldToDecal.TransformPoint(local, {-1.0f, 0.3f, 0.3f});
            EXPECT_NEAR(local.x, 1.0f, 1e-5f);
            EXPECT_NEAR(local.y, 1.0f, 1e-5f);
        }
    }
}

TEST_F(SkinDecalTest, StampingWakesAFrozenSkinButFreezesNoOther) {
    plat::headless::SetTime(0);
    GSkin* skin = MakeSkin(TriangleMesh());
    GSkeleton* skeleton = skin->skeleton;
    const auto raise = [&](float y) {
        NextFrame();
        skeleton->bones[1].translation = {1.0f, y, 0.0f};
        skeleton->bones[1].UpdateLocalMatrix();
        skeleton->dirty = 1;
    };
    plat::headless::SetTime(6000);
    // Unseen for six seconds but unmoved: stamping it does not freeze it.
    GDecal still = Decal(0.5f, 0.5f);
    skin->AddDecal(still);
    EXPECT_EQ(Nodes(skin).size(), 1u);
    EXPECT_EQ(skin->frozen, 0u);

    raise(2.0f);
    skin->Deform(false);
    ASSERT_EQ(skin->frozen, 1u);
    raise(4.0f);
    skin->Deform(false);
    ASSERT_NEAR(skin->positions[0].y, 2.0f, 1e-5f);
    // Moved while frozen: the stamp lands where the face now is.
    GDecal moved = Decal(4.5f, 0.5f);
    skin->AddDecal(moved);
    EXPECT_NEAR(skin->positions[0].y, 4.0f, 1e-5f);
    ASSERT_EQ(Nodes(skin).size(), 2u);
    EXPECT_EQ(skin->decalTail->handle, handle);
}

TEST_F(SkinDecalTest, DrawnNodeGoesThroughThePipelineWithItsRecord) {
    GSkin* skin = MakeSkin(TriangleMesh());
    GDecal decal = Decal(0.5f, 0.5f);
    skin->AddDecal(decal);
    rasterizer->draws.clear();
    Render(skin);
    // The skin's batch, then the decal's fan in its record's kind.
    ASSERT_EQ(rasterizer->draws.size(), 2u);
    const DrawRecord& fan = rasterizer->draws[1];
    EXPECT_EQ(fan.type, kTriangleFan);
    EXPECT_EQ(fan.mode, 11);
    ASSERT_EQ(fan.vertices.size(), 3u);
    EXPECT_FLOAT_EQ(fan.vertices[0].u, skin->decalHead->uv[0][0]);
    EXPECT_FLOAT_EQ(fan.vertices[2].v, skin->decalHead->uv[2][1]);
    // At the same screen place as the skin's own corners.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(fan.vertices[i].x, rasterizer->draws[0].vertices[i].x, 1e-3f) << i;
}

TEST_F(SkinDecalTest, NodeOfACulledFaceOrHiddenMaterialIsKeptUndrawn) {
    for (bool hide : {false, true}) {
        GSkin* skin = MakeSkin(TriangleMesh());
        GDecal decal = Decal(0.5f, 0.5f);
        skin->AddDecal(decal);
        if (hide) skin->materials.At(0)->flags = 0;
        rasterizer->draws.clear();
        GRenderContext& c = Context();
        if (!hide) c.eye = {-5.0f, 0.3f, 0.3f}; // the face is seen from behind
        skin->Render(&c, nullptr, 0);
        EXPECT_TRUE(rasterizer->draws.empty()) << hide;
        EXPECT_EQ(Nodes(skin).size(), 1u) << hide;
    }
}

TEST_F(SkinDecalTest, NodeWhoseRecordWasReplacedIsDroppedAtTheNextDraw) {
    figgen::MeshDesc m = TriangleMesh();
    m.faces = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}};
    m.groups = {{0, 0, 3, 0}};
    m.normalLists = {{0, 1, 2}};
    // Which of three nodes (oldest first) go stale, and which remain.
    struct Case {
        std::vector<int> stale;
    };
    const Case cases[] = {{{0}}, {{1}}, {{2}}, {{0, 2}}, {{0, 1, 2}}};
    for (const Case& c : cases) {
        GSkin* skin = MakeSkin(m);
        std::vector<uint32_t> handles;
        for (int i = 0; i < 3; ++i) {
            GDecal decal = Decal(0.5f, 0.5f);
            handles.push_back(handle);
            skin->AddDecalToFace(decal, static_cast<uint32_t>(i), 0, nullptr);
        }
        for (int i : c.stale)
            decals.Replace(handles[static_cast<size_t>(i)]);
        Render(skin);
        std::vector<uint32_t> left, expected;
        for (GSkinDecal* n : Nodes(skin))
            left.push_back(n->handle);
        for (int i = 0; i < 3; ++i)
            if (std::find(c.stale.begin(), c.stale.end(), i) == c.stale.end()) expected.push_back(handles[i]);
        EXPECT_EQ(left, expected);
        // The tail is right: a new node goes after the survivors.
        GDecal later = Decal(0.5f, 0.5f);
        skin->AddDecalToFace(later, 0, 0, nullptr);
        ASSERT_NE(skin->decalTail, nullptr);
        EXPECT_EQ(skin->decalTail->handle, handle);
        EXPECT_EQ(Nodes(skin).size(), expected.size() + 1);
    }
}

TEST_F(SkinDecalTest, UnloadDropsEveryNode) {
    GSkin* skin = MakeSkin(TriangleMesh());
    GDecal decal = Decal(0.5f, 0.5f);
    skin->AddDecal(decal);
    ASSERT_NE(skin->decalHead, nullptr);
    skin->Unlock();
    skin->Unload();
    EXPECT_EQ(skin->decalHead, nullptr);
    EXPECT_EQ(skin->decalTail, nullptr);
    skin->Lock();
    Render(skin);
    EXPECT_EQ(rasterizer->draws.size(), 1u);
}

} // namespace
