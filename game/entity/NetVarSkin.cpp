/*
 * Ties a row of the skin table to engine resources: SetSkinIndex lets go of the old ones, then
 * finds or creates the mesh data, skeleton and skin instance and locks each. The variable keeps
 * handles, not pointers, so Skin, Data and Skeleton look the object up at each call and the other
 * methods must cope with null. A load fills one of two slots, 0 for the normal mesh or 1 for the
 * low detail one, and both would share the single skeleton. Placement and bone changes are written
 * to that skeleton and mark it dirty.
 */
#include "game/entity/NetVarSkin.h"

#include <cmath>
#include <cstdio>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRecords.h"
#include "engine/anim/GSkinRes.h"
#include "engine/render/GTexture.h"
#include "game/data/CamoDataTable.h"
#include "game/data/SkinDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/StreamIO.h"
#include "game/entity/VarServices.h"
#include "game/entity/VarText.h"

namespace {

GEngine* Engine() {
    return gEngineGlobals->game;
}

// Null for a row past the table.
const SkinData* SkinRow(int32_t row) {
    SkinDataTable* table = GetSkinTable();
    return table && row >= 0 && row < table->Count() ? table->GetEntry(row) : nullptr;
}

// Compares entry by entry with a tolerance of 0.001. The test is written as a negated "less than"
// so that a NaN counts as a difference.
bool Near(const GTransform& a, const GTransform& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(a.m[r][c] - b.m[r][c]) < 0.001f)) return false;
    return true;
}

// The camouflage table's view of both instances' materials.
class SkinMaterials : public CamoSkin {
public:
    SkinMaterials(GSkin* a, GSkin* b) : skins_{a, b} {}
    void ReplaceTexture(ResourceHandle from, ResourceHandle to) override {
        GEngine* engine = Engine();
        GResource* old = engine->GetTexture(from);
        GResource* replacement = engine->GetTexture(to);
        // Without this test a null old texture would match every material that has none.
        if (!old || !replacement) return;
        for (GSkin* skin : skins_) {
            if (!skin) continue;
            for (int32_t i = 0; i < skin->materials.Count(); ++i)
                if (skin->materials.At(i)->texture == old) skin->materials.At(i)->texture = replacement;
        }
    }

private:
    GSkin* skins_[2];
};

} // namespace

// The detail level is read once, here, so a later change of it does not reach this variable by
// itself.
NetVarSkin::NetVarSkin(uint8_t mode, uint8_t flag)
    : NetVar(mode, flag), lowDetail(TheVarServices().DetailLevel() < 1) {}

NetVarSkin::~NetVarSkin() {
    ReleaseInstances();
}

// The handles are not written: Load gets them again from the row. The order of the fields must
// stay the one Load reads.
bool NetVarSkin::Save(GStream& stream) {
    WriteU32(stream, renderFlags);
    WriteU32(stream, static_cast<uint32_t>(slot));
    WriteU32(stream, instanceNumber);
    return WriteU32(stream, static_cast<uint32_t>(skinIndex));
}

bool NetVarSkin::Load(GStream& stream) {
    // The locals start from the present values, so a field whose read stores nothing keeps its old
    // setting.
    uint32_t flags = renderFlags, savedSlot = static_cast<uint32_t>(slot), instance = instanceNumber;
    uint32_t row = static_cast<uint32_t>(skinIndex);
    ReadU32(stream, flags);
    ReadU32(stream, savedSlot);
    ReadU32(stream, instance);
    const bool ok = ReadU32(stream, row);
    renderFlags = flags;
    // Anything but 1 becomes 0, since slot indexes arrays of two.
    slot = savedSlot == 1 ? 1 : 0;
    if (static_cast<int32_t>(row) != skinIndex) {
        // A load that succeeds sets slot again from this variable's own detail setting, over the
        // saved one.
        SetSkinIndex(static_cast<int32_t>(row), instance);
    } else {
        instanceNumber = instance;
    }
    return ok;
}

int NetVarSkin::ToText(char* buffer, size_t size) {
    return FormatVarText(buffer, size, "skin index=%d", skinIndex);
}

int NetVarSkin::SetSkinByName(const char* name, uint32_t instance) {
    SkinDataTable* table = GetSkinTable();
    // A missing table gives -1 as well, so one test covers both failures, and the current skin
    // stays loaded.
    const int32_t row = table ? table->FindKey(IndexKey{name, nullptr, 0}) : -1;
    if (row < 0) return 0;
    return SetSkinIndex(row, instance);
}

int NetVarSkin::SetSkinIndex(int32_t row, uint32_t instance) {
    if (row == skinIndex) return 1;
    // The row is stored before it is looked up, so -1 or a row past the table unloads the present
    // skin and returns 0.
    skinIndex = row;
    instanceNumber = instance;
    // Must come before the new handles are stored, because it unlocks whatever these same fields
    // hold.
    ReleaseInstances();
    const SkinData* entry = SkinRow(row);
    GEngine* engine = Engine();
    if (!entry || !engine) return 0;
    int32_t chosen = 0;
    const char* file = entry->meshFile.Text();
    // The low detail mesh is taken only when the row names one; otherwise the normal mesh goes
    // into slot 0 even with lowDetail set.
    if (lowDetail && entry->lowMeshFile.Text() && entry->lowMeshFile.Text()[0]) {
        chosen = 1;
        file = entry->lowMeshFile.Text();
    }
    data[chosen] = engine->FindOrCreateSkinRes(file ? file : "", true);
    engine->LockSkinRes(data[chosen]);
    char name[80];
    // The instance number is part of the name: "body" with instance 3 asks for "body3". Variables
    // with the same row and number therefore ask for the same skeleton, and a different number
    // asks for another.
    std::snprintf(name, sizeof name, "%s%u", entry->skeletonName.Text() ? entry->skeletonName.Text() : "", instance);
    skeleton = engine->FindOrCreateSkeleton(name, data[chosen]);
    engine->LockSkeleton(skeleton);
    const Str& instanceName = chosen ? entry->instanceName1 : entry->instanceName0;
    std::snprintf(name, sizeof name, "%s%u", instanceName.Text() ? instanceName.Text() : "", instance);
    instances[chosen] = engine->FindOrCreateSkin(name, TheVarServices().CurrentScene(), data[chosen], skeleton);
    engine->LockSkin(instances[chosen]);
    slot = chosen;
    return 1;
}

// Gives back the locks SetSkinIndex took. Clearing the handles makes a second call do nothing, and
// they are cleared even when the engine is gone.
void NetVarSkin::ReleaseInstances() {
    GEngine* engine = Engine();
    if (engine) {
        for (int i = 0; i < 2; ++i) {
            if (data[i]) engine->UnlockSkinRes(data[i]);
            if (instances[i]) engine->UnlockSkin(instances[i]);
        }
        if (skeleton) engine->UnlockSkeleton(skeleton);
    }
    data[0] = data[1] = instances[0] = instances[1] = skeleton = 0;
}

// Goes further than ReleaseInstances: a skin or skeleton whose unlock returns 0 is also taken out
// of the engine's list. The mesh data is only unlocked.
void NetVarSkin::ReleaseResources() {
    GEngine* engine = Engine();
    if (!engine) return ReleaseInstances();
    for (int i = 0; i < 2; ++i) {
        if (data[i]) engine->UnlockSkinRes(data[i]);
        // The pointer is fetched before the unlock because the removal needs it afterwards.
        if (GSkin* skin = engine->GetSkin(instances[i]); skin && engine->UnlockSkin(instances[i]) == 0)
            engine->skins.RemoveByName(skin);
    }
    if (GSkeleton* bones = engine->GetSkeleton(skeleton); bones && engine->UnlockSkeleton(skeleton) == 0)
        engine->skeletons.RemoveByName(bones);
    data[0] = data[1] = instances[0] = instances[1] = skeleton = 0;
}

GSkin* NetVarSkin::Skin(int32_t which) const {
    GEngine* engine = Engine();
    const ResourceHandle h = GetSkinHandle(which);
    return engine && h ? engine->GetSkin(h) : nullptr;
}

GSkinRes* NetVarSkin::Data() const {
    GEngine* engine = Engine();
    return engine && data[slot] ? engine->GetSkinRes(data[slot]) : nullptr;
}

GSkeleton* NetVarSkin::Skeleton() const {
    GEngine* engine = Engine();
    return engine && skeleton ? engine->GetSkeleton(skeleton) : nullptr;
}

ResourceHandle NetVarSkin::GetSkinHandle(int32_t which) const {
    // A negative number means the current slot; one above 1 gives handle 0, which Skin turns into
    // null.
    if (which < 0) which = slot;
    return which <= 1 ? instances[which] : 0;
}

void NetVarSkin::StorePlacement(const GTransform& placement) {
    GSkeleton* bones = Skeleton();
    if (!bones) return;
    // A clean skeleton is not marked for a change under 0.001. The comparison is with the stored
    // placement, not the last one asked for, so slow movement is not lost: steps of 0.0004 are
    // skipped at 0.0004 and 0.0008 and stored at 0.0012.
    if (!bones->dirty && Near(placement, bones->placement)) return;
    bones->placement = placement;
    bones->dirty = 1;
}

void NetVarSkin::SetTransform(const GTransform& transform) {
    StorePlacement(transform);
}

void NetVarSkin::SetPlacement(const GVector& position, const GVector& pivot, const GVector& axis, float angle) {
    GTransform t = kIdentityTransform;
    // Moves the pivot to the origin, turns, and moves back, so the pivot itself stays put. With
    // pivot (1, 0, 0) and half a turn about y, the model's origin ends at (2, 0, 0) before
    // position is added. At angle 0 the two moves would cancel, so they are left out.
    if (angle != 0.0f) {
        t.Translate(-pivot.x, -pivot.y, -pivot.z);
        t.RotateAxis(axis, angle);
        t.Translate(pivot.x, pivot.y, pivot.z);
    }
    t.Translate(position.x, position.y, position.z);
    StorePlacement(t);
}

void NetVarSkin::SetPlacementAngles(const GVector& position, const GVector& pivot, float angleY, float angleX,
                                    float angleZ) {
    GTransform t = kIdentityTransform;
    t.Translate(-pivot.x, -pivot.y, -pivot.z);
    // The order Z, X, Y is part of the result: the same angles applied in another order give
    // another orientation.
    t.RotateZ(angleZ);
    t.RotateX(angleX);
    t.RotateY(angleY);
    // Joins the way back from the pivot and the move to the position in one step.
    t.Translate(position.x + pivot.x, position.y + pivot.y, position.z + pivot.z);
    StorePlacement(t);
}

void NetVarSkin::RotateBone(int32_t bone, const GVector& angles, bool xFirst) {
    GSkeleton* bones = Skeleton();
    if (!bones || bone < 1 || bone > bones->GetBoneCount()) return;
    // Angles this small leave the bone as it is, with any earlier turn; they do not put it back at
    // rest.
    if (std::fabs(angles.x) < 0.001f && std::fabs(angles.y) < 0.001f && std::fabs(angles.z) < 0.001f) return;
    GBone& b = bones->bones[static_cast<size_t>(bone - 1)];
    // Kept to compare with the result, so that asking for the same turn again leaves a clean
    // skeleton clean.
    const GTransform before = b.localMatrix;
    // Starting from rest keeps turns from adding up: two calls with x = 0.2 leave the bone turned
    // by 0.2, not 0.4.
    b.UpdateLocalMatrix(); // the rest placement
    const GVector pivot = b.translation;
    GTransform turn = kIdentityTransform;
    turn.Translate(-pivot.x, -pivot.y, -pivot.z);
    if (xFirst) {
        turn.RotateX(angles.x);
        turn.RotateY(angles.y);
        turn.RotateZ(angles.z);
    } else {
        turn.RotateZ(angles.z);
        turn.RotateY(angles.y);
        turn.RotateX(angles.x);
    }
    turn.Translate(pivot.x, pivot.y, pivot.z);
    b.localMatrix.Multiply(turn);
    if (!bones->dirty && Near(before, b.localMatrix)) return;
    bones->dirty = 1;
}

int NetVarSkin::SetBoneValue(const char* bone, uint16_t value) {
    GSkeleton* bones = Skeleton();
    const int32_t index = bones ? bones->FindBone(bone) : -1;
    // The skeleton's own FindBone counts from 0 and is negative for no match, so the index is used
    // here without the shift by one that callers of this class see.
    if (index < 0) return 0;
    bones->bones[static_cast<size_t>(index)].region = value;
    return 1;
}

void NetVarSkin::SetAllBonesValue(uint16_t value) {
    if (GSkeleton* bones = Skeleton())
        for (GBone& b : bones->bones)
            b.region = value;
}

int32_t NetVarSkin::FindBone(const char* bone) const {
    GSkeleton* bones = Skeleton();
    // Shifts to numbers from 1: the skeleton's 0 becomes 1, and its -1 becomes 0, which RotateBone
    // and GetBonePosition refuse.
    return bones ? bones->FindBone(bone) + 1 : 0;
}

void NetVarSkin::GetBonePosition(int32_t bone, GVector& out) const {
    GSkeleton* bones = Skeleton();
    // Cleared before the checks, so a bad bone number gives the zero vector and not the caller's
    // old value.
    out = {0, 0, 0};
    if (!bones || bone < 1 || bone > bones->GetBoneCount()) return;
    bones->bones[static_cast<size_t>(bone - 1)].modelMatrix.GetTranslation(out);
}

int32_t NetVarSkin::FindGrip(const char* grip) const {
    GSkinRes* res = Data();
    // Grips count from 0 with -1 for none, unlike the bone numbers of this class.
    return res ? res->FindGripIndex(grip) : -1;
}

void NetVarSkin::GetGripTransform(int32_t grip, GVector* position, GVector* direction) const {
    GSkinRes* res = Data();
    GSkeleton* bones = Skeleton();
    // On failure the outputs are left untouched, so the caller has to set them beforehand if it
    // reads them regardless.
    if (!res || !bones || grip < 0 || static_cast<size_t>(grip) >= res->grips.size()) return;
    const GSkinGrip& g = *res->grips[static_cast<size_t>(grip)];
    GTransform world = g.placement;
    // The grip is placed relative to its bone, and this carries it along with the bone's current
    // pose. A grip whose bone number is past the skeleton keeps its own placement.
    if (g.bone < bones->bones.size()) world.Multiply(bones->bones[g.bone].modelMatrix);
    if (position) world.GetTranslation(*position);
    // Row 2 is the grip's z axis after the bone has turned it; it is not normalised here.
    if (direction) *direction = {world.m[2][0], world.m[2][1], world.m[2][2]};
}

void NetVarSkin::AttachToGrip(NetVarSkin& other, const char* name) {
    GSkinRes* mine = Data();
    GSkinRes* theirs = other.Data();
    GEngine* engine = Engine();
    if (!mine || !theirs || !engine) return;
    // The same name is looked up on both sides, as a gripper in the other model and as a grip in
    // this one. If either is absent, an error is reported and nothing is attached.
    const GSkinGrip* gripper = theirs->FindGripper(name);
    if (!gripper) {
        GEngine::Error(nullptr, "Gripper %s not found in %s", name, theirs->name);
        return;
    }
    const GSkinGrip* grip = mine->FindGrip(name);
    if (!grip) {
        GEngine::Error(nullptr, "Grip %s not found in %s", name, mine->name);
        return;
    }
    // The engine hangs the attached skeleton on the bone of the holder's record: here the grip,
    // which names this model's bone (a hand), not the gripper's bone in the other model.
    engine->AttachToGrip(other.skeleton, *gripper, skeleton, *grip);
}

int32_t NetVarSkin::GetSkinObject(GRenderable** out, int32_t room) {
    GSkin* skin = Skin();
    if (!skin || room < 1) return 0;
    skin->Deform(false);
    // renderFlags is the master copy: SetRenderFlag24 and SetPartMask change only that, and the
    // instance gets it here.
    skin->flags = renderFlags;
    out[0] = skin;
    return 1;
}

void NetVarSkin::SetRenderFlag24(bool on) {
    renderFlags = on ? renderFlags | GRenderable::kDrawable : renderFlags & ~GRenderable::kDrawable;
}

void NetVarSkin::SetCellMode(int32_t mode) {
    const uint32_t bit = mode == 1 ? GRenderable::kPlaceByCentre : mode == 2 ? GRenderable::kPlaceByFlood : 0;
    // Ends early only when the wanted bit is already set. A mode other than 1 or 2 has no bit, so
    // it goes on to clear both and update the cells.
    if (bit && (renderFlags & bit)) return;
    renderFlags &= ~(GRenderable::kPlaceByCentre | GRenderable::kPlaceByFlood);
    renderFlags |= bit;
    for (int i = 0; i < 2; ++i) {
        if (GSkin* skin = Skin(i)) {
            // Copied now, ahead of the cell update, and not left to the next GetSkinObject.
            skin->flags = renderFlags;
            UpdateCellsInScene(*skin);
        }
    }
}

void NetVarSkin::SetPartFlag(const char* material, bool on) {
    for (int i = 0; i < 2; ++i) {
        GSkin* skin = Skin(i);
        if (!skin) continue;
        for (int32_t k = 0; k < skin->materials.Count(); ++k) {
            GSkinMaterial* m = skin->materials.At(k);
            // The loop goes on after a match, so materials that share a name are all changed, in
            // both instances.
            if (!StrEqualNoCase(m->name, material)) continue;
            m->flags = on ? m->flags | GSkinMaterial::kDrawn : m->flags & ~GSkinMaterial::kDrawn;
        }
    }
}

uint32_t NetVarSkin::GetPartFlag(const char* material, int* found) const {
    GSkin* skin = Skin();
    GSkinMaterial* m = skin ? skin->FindMaterial(material) : nullptr;
    // A hidden part and an unknown name both return 0; found tells them apart.
    if (found) *found = m ? 1 : 0;
    return m ? (m->flags & GSkinMaterial::kDrawn) : 0;
}

void NetVarSkin::SetPartTexture(const char* material, ResourceHandle texture) {
    GEngine* engine = Engine();
    // A handle that finds no texture gives null, and that is stored too: the matching materials
    // then have no texture.
    GResource* t = engine ? engine->GetTexture(texture) : nullptr;
    for (int i = 0; i < 2; ++i) {
        GSkin* skin = Skin(i);
        if (!skin) continue;
        for (int32_t k = 0; k < skin->materials.Count(); ++k)
            if (StrEqualNoCase(skin->materials.At(k)->name, material)) skin->materials.At(k)->texture = t;
    }
}

ResourceHandle NetVarSkin::GetPartTexture(const char* material) const {
    GEngine* engine = Engine();
    for (int i = 0; i < 2 && engine; ++i) {
        GSkin* skin = Skin(i);
        GSkinMaterial* m = skin ? skin->FindMaterial(material) : nullptr;
        // Slot 0 is asked first, whichever slot is current. The material holds only a pointer, so
        // the handle is found again through the texture's name.
        if (m && m->texture) return engine->FindOrCreateTexture(m->texture->name, false);
    }
    return 0;
}

void NetVarSkin::ApplyCamo(const char* camo) {
    const SkinData* entry = SkinRow(skinIndex);
    CamoDataTable* table = GetCamoTable();
    GEngine* engine = Engine();
    GSkin* skin = Skin();
    if (!entry || !table || !engine || !skin) return;
    // The textures now on the current instance, for the table to choose from. Materials without
    // one are skipped, and a texture used by two materials is listed twice.
    std::vector<ResourceHandle> textures;
    for (int32_t k = 0; k < skin->materials.Count(); ++k)
        if (GResource* t = skin->materials.At(k)->texture)
            textures.push_back(engine->FindOrCreateTexture(t->name, false));
    // The list comes from one instance, but replacements go to both.
    SkinMaterials both(Skin(0), Skin(1));
    table->ApplyToSkin(entry->name.Text(), camo, both, textures.data(), static_cast<int32_t>(textures.size()));
}

void NetVarSkin::RayTest(const GVector& start, const GVector& end, uint32_t, GSkinHit& hit) const {
    GSkin* skin = Skin();
    if (!skin) return;
    const GSkinHit mine = skin->RayTest(start, end, hit.distanceSquared);
    // The caller must set the record's distance first. One record can then be passed over many
    // skins and keep the nearest hit: at 25, a hit at 16 replaces it and a later one at 20 does
    // not.
    if (mine.distanceSquared < hit.distanceSquared) hit = mine;
}

void NetVarSkin::Deform() {
    for (int i = 0; i < 2; ++i)
        if (GSkin* skin = Skin(i)) skin->Deform(true);
}

GBounds& NetVarSkin::GetBounds(GBounds& out) const {
    GSkin* skin = Skin();
    if (!skin) {
        out = GBounds::Empty();
        return out;
    }
    // Computed at each call, so the corners read below are not left over from an earlier pose.
    skin->ComputeBounds();
    out = {skin->boundsMin, skin->boundsMax};
    return out;
}

float NetVarSkin::GetLastRenderTime() const {
    GSkin* skin = Skin();
    return skin ? skin->drawTime : 0.0f;
}

GameEntity* NetVarSkin::GetCellEntity() const {
    GSkin* skin = Skin();
    GEngine* engine = Engine();
    EntityServerGame* server = TheServerGame();
    // Null where no server game runs, and for a skin that is in no cell. Of several cells only the
    // first counts.
    if (!skin || !engine || !server || skin->cells.Count() == 0) return nullptr;
    const uint32_t number = engine->GetSceneCellNumber(TheVarServices().CurrentScene(), skin->cells.At(0));
    // Cell number 0 means there is no entity to look for.
    return number ? server->FindCellEntity(static_cast<int32_t>(number)) : nullptr;
}
