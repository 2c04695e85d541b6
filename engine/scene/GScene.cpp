/*
 * Loads a scene from its file and owns what comes of it: solids, lights, decals, sky boxes and the
 * pool of dynamic lights. Solids are read before entities, because file lights are placed in the
 * cells of the world, which is solid 0. The lightmap section is copied to a temporary file that
 * stays open as the scene's stream. A load that fails and an unload both end in DeleteContents,
 * which takes things down in the order their links demand. Lights made by the game are only
 * tracked, never deleted here.
 */
#include "engine/scene/GScene.h"

#include <algorithm>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GFileStream.h"
#include "engine/GKeyValue.h"
#include "engine/GMemStream.h"
#include "engine/render/GRenderContext.h"
#include "engine/render/GTexture.h"
#include "engine/render/GTextureSurface.h"
#include "engine/scene/GLight.h"
#include "engine/scene/GSkyBox.h"
#include "engine/scene/SceneFileReader.h"
#include "engine/scene/SceneLightmapRewrite.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GWSolid.h"
#include "platform/files.h"

namespace {

// Null when no game exists, so callers have to check it.
GEngine* Game() {
    return gEngineGlobals->game;
}

void ShowProgress(int done, int total) {
    if (GEngine* game = Game()) game->ShowProgress(done, total);
}

} // namespace

GScene::GScene(const char* sceneName) : GResource(sceneName), skyBoxes_(std::make_unique<ResourceTable>("skybox")) {
    // The lists delete their elements; gameLights_ holds plain pointers and doesn't.
    solids_.SetOwnsElements(true);
    lights_.SetOwnsElements(true);
    decals_.SetOwnsElements(true);
}

GScene::~GScene() {
    ReleaseForDestruction();
    // These lights can outlive the scene, so their pointers back to it are cleared; otherwise a
    // light destroyed later would reach for a scene that is gone.
    for (GLight* light : gameLights_) {
        light->lender = nullptr;
        light->scene = nullptr;
    }
}

// Adding a light twice makes two entries, and ForgetGameLight removes both.
void GScene::AddGameLight(GLight* light) {
    if (!light) return;
    light->lender = this;
    gameLights_.push_back(light);
}

void GScene::ForgetGameLight(GLight* light) {
    gameLights_.erase(std::remove(gameLights_.begin(), gameLights_.end(), light), gameLights_.end());
}

std::string GScene::FileName() const {
    return std::string(name) + ".scn";
}

// Null for an index out of range, negative ones included.
GSolid* GScene::SolidAt(int32_t index) const {
    return index >= 0 && index < solids_.Count() ? solids_.At(index) : nullptr;
}

GWorldLight* GScene::LightAt(int32_t index) const {
    return Light(index);
}

GLight* GScene::Light(int32_t index) const {
    return index >= 0 && index < lights_.Count() ? lights_.At(index) : nullptr;
}

// Slots can be empty, so the occupied ones are counted.
int32_t GScene::SkyBoxCount() const {
    int32_t n = 0;
    for (int32_t slot = 0; slot < skyBoxes_->SlotCount(); ++slot)
        if (skyBoxes_->At(slot)) ++n;
    return n;
}

GDynamicLightPool& GScene::DynamicLights() {
    // Solids may ask before the scene's own load made the pool.
    if (!pool_) pool_ = std::make_unique<GDynamicLightPool>();
    return *pool_;
}

GDynamicLightEntry* GScene::TakeDynamicLightEntry() {
    return DynamicLights().Take();
}

void GScene::LinkDynamicLight(const GDynamicLightEntry* entry, uint32_t& faceWord) {
    DynamicLights().Link(entry, faceWord);
}

// Does nothing on a loaded scene. Each failure after this goes through Abandon, which leaves the
// scene empty and not loaded, so a later call can try again.
void GScene::LoadFile(int withServer) {
    if (IsLoaded()) return;
    GResource::Load();
    // Replaces a pool that DynamicLights made earlier; entries taken from that one are gone.
    pool_ = std::make_unique<GDynamicLightPool>();
    const std::string fileName = FileName();
    stream_.reset();
    FileManagerList* files = gEngineGlobals->fileManager;
    std::unique_ptr<GMemStream> file(files ? files->Open(fileName.c_str()) : nullptr);
    if (!file) {
        GEngine::ErrorOpening(nullptr, fileName.c_str());
        return Abandon();
    }
    SceneFileReader reader(*file, fileName.c_str(), name);
    if (!reader.ReadHeader()) return Abandon();
    // Added in 64 bits and cut to the int range, because the sum of two 32-bit counts can exceed
    // both types.
    const uint64_t records = uint64_t{reader.Header().entityCount} + reader.Header().solidCount;
    const int total = records > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(records);
    ShowProgress(0, total);
    int done = 0;
    if (!ReadSolids(reader, done, total) || !ReadEntities(reader, withServer, done, total)) return Abandon();

    const GEngine* game = Game();
    const bool software = game && game->rendererKind == 3;
    // The software renderer does without the section, so no temporary copy is made for it.
    if (reader.HasLightmapSection() && !software) {
        if (!CopyLightmapSection(*file, reader)) return Abandon();
    }
    // The lightmaps are read from the copy, so the scene file need not stay open.
    file.reset();

    faceTotal_ = 0;
    for (int32_t s = 0; s < solids_.Count(); ++s)
        faceTotal_ += solids_.At(s)->faceCount;
    if (world_ && world_->lightmapsLoaded) RebuildLightmapSurfaces();
}

bool GScene::ReadSolids(SceneFileReader& reader, int& done, int total) {
    for (uint32_t i = 0; i < reader.Header().solidCount; ++i) {
        GSolid* solid = reader.ReadSolid(i, this);
        if (!solid) return false;
        // The first solid of a file has to be the world; the cast relies on it.
        if (i == 0) world_ = static_cast<GWSolid*>(solid);
        solids_.Add(solid);
        ShowProgress(++done, total);
    }
    return true;
}

// Each entity's pairs go to the game; a light entity also becomes a GLight first, so that its
// number can be passed along.
bool GScene::ReadEntities(SceneFileReader& reader, int withServer, int& done, int total) {
    // The handle the game knows this scene by; a scene outside the engine's table has none.
    ResourceHandle handle = 0;
    if (GEngine* game = Game())
        for (int32_t slot = 0; slot < game->scenes.SlotCount(); ++slot)
            if (game->scenes.At(slot) == this) handle = game->scenes.HandleOf(slot);
    KeyValueList pairs;
    for (uint32_t i = 0; i < reader.Header().entityCount; ++i) {
        uint32_t tag = 0;
        if (!reader.ReadEntity(pairs, tag)) return false;
        // 0 means no light. The third light is passed as 3 and found again with Light(2).
        int lightPlusOne = 0;
        if (SceneFileReader::IsLightEntity(pairs)) {
            lights_.Add(new GLight(this, pairs));
            lightPlusOne = lights_.Count();
        }
        if (GEngine* game = Game()) {
            const int tagPlusOne = static_cast<int>(tag + 1);
            // With a server the entity is spawned twice, once with withServer and once with 0;
            // without one, a single call with 0 does.
            game->SpawnSceneEntity(handle, &pairs, tagPlusOne, lightPlusOne, withServer);
            if (withServer) game->SpawnSceneEntity(handle, &pairs, tagPlusOne, lightPlusOne, 0);
        }
        ShowProgress(++done, total);
        // The list is reused, so the keys of one entity must not reach the next.
        pairs.Clear(false);
    }
    return true;
}

bool GScene::CopyLightmapSection(GStream& file, SceneFileReader& reader) {
    // A name of its own: two scenes loaded at once never share a copy.
    copyFileName_ = plat::UniqueFileName(plat::GetCurrentDirectory(), "temp", ".$$$");
    auto copy = std::make_unique<GFileStream>();
    // The section runs to the end of the file: 5000 bytes with an offset of 3200 leave 1800 to
    // copy. Copying fewer counts as failure.
    const uint32_t length = file.Size() - reader.Header().lightmapOffset;
    if (!copy->Open(copyFileName_.c_str(), GStream::kReadWrite) || file.CopyTo(*copy, length) != length ||
        !copy->Seek(0)) {
        copy.reset();
        GEngine::Error(nullptr, "Error creating temporary file %s", copyFileName_.c_str());
        return false;
    }
    stream_ = std::move(copy);
    return reader.ReadLightmapSection(*stream_, *this);
}

void GScene::RebuildLightmapSurfaces() {
    for (int32_t s = 0; s < solids_.Count(); ++s) {
        GSolid* solid = solids_.At(s);
        for (uint32_t f = 0; f < solid->faceCount; ++f)
            solid->BuildLightmapSurface(f);
    }
}

// Sets loaded itself instead of calling Unload, which would refuse while the scene is locked.
void GScene::Abandon() {
    DeleteContents();
    loaded = 0;
}

// Also works on a scene that is only partly loaded.
void GScene::DeleteContents() {
    // Closed first, as Windows may refuse to delete a file that is still open.
    stream_.reset();
    if (!copyFileName_.empty()) {
        plat::DeleteFile(copyFileName_);
        copyFileName_.clear();
    }
    pool_.reset();
    // Lights first: they detach their links from the solids' faces.
    lights_.Clear(true);
    // The cells go with the world solid below, so the game's lights must let go of them before
    // that.
    for (GLight* light : gameLights_)
        light->ForgetCells();
    solids_.Clear(true);
    decals_.Clear(true);
    skyBoxes_->Clear();
    world_ = nullptr;
    faceTotal_ = 0;
}

// A locked scene stays loaded; the request is dropped, not kept for later.
void GScene::Unload() {
    if (lockCount > 0 || !IsLoaded()) return;
    DeleteContents();
    GResource::Unload();
}

// Returns the main bytes and puts the second kind in secondBytes. A scene that isn't loaded counts
// only its own object; the game's lights are left out.
uint32_t GScene::MemoryUsage(uint32_t& secondBytes) {
    secondBytes = 0;
    uint32_t bytes = sizeof(GScene);
    if (!IsLoaded()) return bytes;
    const auto add = [&](uint32_t main, uint32_t second) {
        bytes += main;
        secondBytes += second;
    };
    for (int32_t s = 0; s < solids_.Count(); ++s) {
        uint32_t second = 0;
        add(solids_.At(s)->MemoryUsage(second), second);
    }
    for (int32_t l = 0; l < lights_.Count(); ++l) {
        uint32_t second = 0;
        add(lights_.At(l)->MemoryUsage(second), second);
    }
    for (int32_t d = 0; d < decals_.Count(); ++d)
        if (const DecalRecord* record = decals_.At(d)) {
            uint32_t second = 0;
            add(record->MemoryUsage(second), second);
        }
    for (int32_t slot = 0; slot < skyBoxes_->SlotCount(); ++slot)
        if (GResource* sky = skyBoxes_->At(slot)) {
            uint32_t second = 0;
            add(sky->MemoryUsage(second) + 4, second);
        }
    if (pool_) bytes += sizeof(GDynamicLightPool);
    return bytes;
}

GResource* GScene::FindOrCreateTexture(const char* textureName) {
    GEngine* game = Game();
    if (!game || !textureName) return nullptr;
    return game->GetTexture(game->FindOrCreateTexture(textureName, false));
}

// Looks at level 0 only; a resource that isn't a GTexture becomes null in the cast.
bool GScene::TextureHasAlpha(GResource* texture) {
    const GTextureSurface* level = TextureSurfaceOf(dynamic_cast<GTexture*>(texture), 0);
    return level && (level->flags & GTextureSurface::kAlphaKind);
}

GRenderable* GScene::FindOrCreateSkyBox(const char* skyName) {
    if (!skyName) return nullptr;
    // The table calls the lambda for a name it doesn't hold yet. It makes a GSkyBox, which is what
    // the cast below relies on.
    const int32_t slot = skyBoxes_->FindOrCreate(skyName, [](const char* n) { return new GSkyBox(n); });
    return slot < 0 ? nullptr : static_cast<GSkyBox*>(skyBoxes_->At(slot));
}
