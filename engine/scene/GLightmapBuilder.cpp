/*
 * Computes a scene's lightmaps in passes that depend on their order. Faces first get a rectangle
 * on a page of their cell and a range of RGB bytes in the pool; then each light that counts adds
 * its colour to that range or leaves a link on the face; last, the pool is cut into one block per
 * cell. Offsets in faces and links point into the pool until that last pass and into the cell's
 * block afterwards, with 0 for no data in both. The current solid, light, face and samples are
 * members which the outer loops set for the helpers.
 */
#include "engine/scene/GLightmapBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/math/GBounds.h"
#include "engine/scene/GLight.h"
#include "engine/scene/GScene.h"
#include "engine/world/GCell.h"
#include "engine/world/GCollisionNode.h"
#include "engine/world/GDecalFragment.h"
#include "engine/world/GLightLink.h"
#include "engine/world/GWSolid.h"
#include "engine/world/LightmapTexels.h"
#include "platform/constants.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace {

constexpr int kPage = LightmapPageMap::kSize;
constexpr uint32_t kNoGroup = 0xFFFFFFFF;
constexpr char kCaption[] = "Create lightmaps";
// The five probe points of a sample, in texels' half widths.
constexpr float kProbe[5][2] = {{0, 0}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};

// Shared by all builders of the process: a build that begins at the percentage shown last reports
// nothing until the number changes.
int gShownPercent = -1;

// Unlocks the scene on every way out of a build.
struct SceneLock {
    explicit SceneLock(GScene* s) : scene(s) { scene->Lock(); }
    ~SceneLock() { scene->Unlock(); }
    GScene* scene;
};

// True only with a game, a window and no full screen, so callers may use game->window without a
// check of their own.
bool Windowed() {
    const GEngine* game = gEngineGlobals->game;
    return game && game->window && !gEngineGlobals->fullScreen;
}

// A face whose lightmap fits a page and the sample buffer.
bool Placeable(const GSolidFace& face) {
    const uint32_t w = face.lightmapWidth, h = face.lightmapHeight;
    // Both limits are needed: 128 × 120 makes 15360 samples and passes, while 128 × 121 makes
    // 15488, above the 124 × 124 = 15376 bytes of the sample buffer, although each side fits the
    // page.
    return !(face.flags & kFaceNoLightmap) && w && h && w <= kPage && h <= kPage &&
           w * h <= GLightmapBuilder::kSampleBytes;
}

// The caller keeps x + w and y + h within the page; nothing here checks it.
bool RectangleFree(const LightmapPageMap& map, int x, int y, int w, int h) {
    for (int j = 0; j < h; ++j) {
        const uint8_t* row = map.used + (y + j) * kPage + x;
        if (std::any_of(row, row + w, [](uint8_t b) { return b != 0; })) return false;
    }
    return true;
}

} // namespace

// The pool's bytes are undefined until Build zeroes them.
GLightmapBuilder::GLightmapBuilder() : pool_(new uint8_t[kPoolBytes]) {}

GLightmapBuilder::~GLightmapBuilder() = default;

int GLightmapBuilder::LastShownPercent() {
    return gShownPercent;
}

void GLightmapBuilder::ResetShownPercent() {
    gShownPercent = -1;
}

int GLightmapBuilder::Build(GScene* scene, const PtrArray& lights, int quality) {
    if (!scene) return 0;
    SceneLock lock(scene);
    scene_ = scene;
    world_ = scene->World();
    done_ = total_ = 0;
    // Offset 0 stands for no data, so the first byte of the pool is never handed out.
    poolUsed_ = 1;
    quality_ = quality;
    if (!world_) return 0;
    if (world_->lightmapsLoaded) {
        plat::MessageBox(gEngineGlobals->game ? gEngineGlobals->game->window : nullptr,
                         "Lightmaps have already been created for this scene.", kCaption, plat::MB_OK);
        return 0;
    }
    pageMaps_.clear();
    // Lights are added on top of what the pool holds, so a build has to start from black.
    std::memset(pool_.get(), 0, kPoolBytes);

    int64_t faces = 0;
    for (int32_t s = 0; s < scene->SolidCount(); ++s)
        faces += scene->SolidAt(s)->faceCount;
    total_ = static_cast<int>(std::min<int64_t>(faces, 0x7FFFFFFF));
    AssignSurfaces();
    // The light pass counts one step per face and light: 1000 faces and 20 lights give 20000. The
    // product is taken in 64 bits and then cut to the int range. Lights skipped below don't
    // advance done_, so the percentage can end short of 100.
    total_ = static_cast<int>(std::min<int64_t>(faces * lights.Count(), 0x7FFFFFFF));
    done_ = 0;

    for (int32_t l = 0; l < lights.Count(); ++l) {
        light_ = static_cast<GLight*>(lights.At(l));
        if (!light_ || (light_->flags & GLight::kDynamic)) continue;
        if (!(light_->flags & (GLight::kOn | GLight::kSwitchable))) continue;
        // Links of an earlier build would otherwise stay on the faces beside the new ones.
        light_->DropLinks();
        const bool wasOn = light_->IsOn();
        // A switchable light that is off at the moment still needs its links, so it is computed as
        // switched on.
        light_->SetEnabled(1);
        for (int32_t s = 0; s < scene->SolidCount(); ++s) {
            solid_ = scene->SolidAt(s);
            if (solid_ == world_) {
                for (int32_t c = 0; c < light_->cells.Count(); ++c) {
                    const GCell* cell = light_->cells.At(c);
                    for (uint32_t k = 0; k < cell->faceCount; ++k) {
                        if (!CalcFace(cell->faces[k])) return 0;
                        ++done_;
                    }
                }
                continue;
            }
            for (uint32_t f = 0; f < solid_->faceCount; ++f) {
                const GCell* cell = solid_->FindFaceCell(f);
                // A face of another solid is computed only if its cell lists the light; the step
                // is counted either way.
                if (cell && cell->lights.IndexOf(light_) >= 0 && !CalcFace(f)) return 0;
                ++done_;
            }
        }
        light_->SetEnabled(wasOn ? 1 : 0);
    }
    // Must follow the last light: it replaces the pool offsets that StoreLightmap adds to.
    PackCellData();
    MarkRebuilt();
    if (Windowed()) plat::SetWindowText(gEngineGlobals->game->window, "");
    world_->lightmapsLoaded = 1;
    scene->RewriteLightmaps();
    // PageMaps() is therefore empty after a finished build.
    pageMaps_.clear();
    return 1;
}

// Goes cell by cell, because pages belong to cells. World faces come from the cell's own face
// list; the other solids start at index 1, as solid 0 is the world.
void GLightmapBuilder::AssignSurfaces() {
    done_ = 0;
    for (uint32_t k = 0; k < world_->CellCount(); ++k) {
        const GCell* cell = world_->Cell(k);
        solid_ = world_;
        for (uint32_t i = 0; i < cell->faceCount; ++i) {
            PlaceFaceLightmap(cell->faces[i], k);
            Progress("Assigning lightmap surfaces", false, ++done_, total_);
        }
        for (int32_t j = 1; j < scene_->SolidCount(); ++j) {
            GSolid* other = scene_->SolidAt(j);
            // A solid is placed once, in the first of its cells, or in cell 0 when it has none.
            // One that spans cells 5 and 6, in that order, has all its faces on pages of cell 5.
            const bool here = other->cells.Count() ? other->cells.At(0) == cell : k == 0;
            if (!here) continue;
            solid_ = other;
            for (uint32_t f = 0; f < other->faceCount; ++f) {
                other->faces[f].lightmapCell = static_cast<uint16_t>(k);
                PlaceFaceLightmap(f, k);
                ++done_;
            }
            Progress("Assigning lightmap surfaces", false, done_, total_);
        }
    }
}

// Takes the first free rectangle, trying the cell's pages in order and each page row by row, and
// opens a new page when none has room.
void GLightmapBuilder::PlaceFaceLightmap(uint32_t faceIndex, uint32_t cellNumber) {
    GSolidFace& face = solid_->faces[faceIndex];
    if (face.flags & kFaceNoLightmap) return;
    if (!Placeable(face)) {
        // A size no page or sample buffer holds: the face keeps no lightmap.
        face.pageIndex = -1;
        // Offset 0 makes CalcFace and PackCellData pass over the face, and page -1 does the same
        // in MarkRebuilt.
        face.lightmapDataOffset = 0;
        return;
    }
    const int w = face.lightmapWidth, h = face.lightmapHeight;
    LightmapPageMap* map = nullptr;
    int x = 0, y = 0;
    uint32_t pagesOfCell = 0;
    for (const auto& candidate : pageMaps_) {
        if (candidate->cell != cellNumber) continue;
        ++pagesOfCell;
        // The bounds keep the rectangle on the page: a height of 100 tries rows 0 to 28, a height
        // of 128 only row 0.
        for (int cy = 0; cy <= kPage - h && !map; ++cy)
            for (int cx = 0; cx <= kPage - w; ++cx)
                if (!candidate->used[cy * kPage + cx] && RectangleFree(*candidate, cx, cy, w, h)) {
                    map = candidate.get();
                    x = cx, y = cy;
                    break;
                }
        if (map) break;
    }
    if (!map) {
        auto fresh = std::make_unique<LightmapPageMap>();
        fresh->cell = cellNumber;
        // All pages of the cell were counted on the way here, so the count is the next free
        // number: after pages 0 and 1 comes 2, and the cell's page count becomes 3.
        fresh->page = pagesOfCell;
        map = fresh.get();
        pageMaps_.push_back(std::move(fresh));
        if (cellNumber < world_->CellCount()) world_->Cell(cellNumber)->SetPageCount(pagesOfCell + 1);
    }
    for (int j = 0; j < h; ++j)
        std::memset(map->used + (y + j) * kPage + x, marker_, static_cast<size_t>(w));
    // The marker runs from 'a' to 'y' and round again, so rectangles placed one after the other
    // carry different letters. It must not become 0, which means free.
    marker_ = marker_ == 'y' ? 'a' : static_cast<uint8_t>(marker_ + 1);

    face.pageIndex = static_cast<int32_t>(map->page);
    // Row times 128 plus column: x 10, y 3 gives 394. The largest value, 16383, fits the 16 bits.
    face.pageTexelOffset = static_cast<uint16_t>(y * kPage + x);
    const uint32_t bytes = static_cast<uint32_t>(w * h * 3);
    if (poolUsed_ + bytes > kPoolBytes) {
        GEngine::Error(nullptr, "Max lmap data size exceeded");
        return;
    }
    // Three bytes per texel: a first face of 8 × 8 gets offset 1, and the next one starts at 193.
    face.lightmapDataOffset = poolUsed_;
    poolUsed_ += bytes;
    face.lightmapScaleU = face.lightmapScaleSU / 2048.0f;
    face.lightmapScaleV = face.lightmapScaleSV / 2048.0f;
    // 2048 is 128 texels of 16 units. With an origin of 64 and x = 32 the offset is 0.25 - 0.03125
    // = 0.21875; coordinate 64 at scale 1/2048 then lands on 0.25, which is texel 32 of the page.
    face.lightmapOffsetU = static_cast<float>(x) / kPage - face.lightmapOriginU / 2048.0f;
    face.lightmapOffsetV = static_cast<float>(y) / kPage - face.lightmapOriginV / 2048.0f;
    // Decal coordinates are converted in place with the same scale and offset, so they must still
    // be in the face's lightmap units here.
    for (GDecalFragment* d = face.decals; d; d = d->next)
        if (d->second)
            for (uint32_t k = 0; k < d->count; ++k) {
                d->second[2 * k] = d->second[2 * k] * face.lightmapScaleU + face.lightmapOffsetU;
                d->second[2 * k + 1] = d->second[2 * k + 1] * face.lightmapScaleV + face.lightmapOffsetV;
            }
}

// Turns lightmap coordinates, in units and not texels, into a point in space on the face's
// mapping.
GVector GLightmapBuilder::MappingPoint(float a, float b) const {
    const GLightmapMapping& m = *mapping_;
    return {m.origin.x + a * m.uAxis.x + b * m.vAxis.x, m.origin.y + a * m.uAxis.y + b * m.vAxis.y,
            m.origin.z + a * m.uAxis.z + b * m.vAxis.z};
}

// Returns 0 only when the user cancels; a face that is skipped or stays dark returns 1, so the
// build goes on.
int GLightmapBuilder::CalcFace(uint32_t faceIndex) {
    if (!Progress("Calculating lightmaps", true, done_, total_)) return 0;
    if (faceIndex >= solid_->faceCount) return 1;
    face_ = &solid_->faces[faceIndex];
    plane_ = solid_->FacePlane(faceIndex);
    if (face_->flags & kFaceNoLightmap) return 1;
    const bool ownGroup = (face_->flags & kFaceGroupValid) != 0;
    // A light less than 0.01 in front of the plane can't light the face. Faces with a valid group
    // are exempt here, and LightAtPoint leaves out the angle for them too.
    if (light_->type != GLight::kAmbient && !ownGroup && plane_.Distance(light_->origin) < 0.01f) return 1;
    // Placement gave up on it, or it was never placed.
    if (!Placeable(*face_) || face_->lightmapDataOffset == 0) return 1;
    width_ = face_->lightmapWidth;
    height_ = face_->lightmapHeight;
    mapping_ = &solid_->mappings[faceIndex];
    // Texels skipped below keep this 0 and stay dark. Placeable has made sure that the product
    // fits samples_.
    std::memset(samples_, 0, width_ * height_);

    if (light_->type == GLight::kAmbient) {
        ColourAmbient();
        return 1;
    }
    // The share of the intensity that depends on the angle to the light; see LightAtPoint.
    const float s = solid_->FaceColours(faceIndex) ? 0.0f : 0.25f;
    if (!FaceReachesLight(faceIndex)) return 1;

    bool lit = false;
    for (uint32_t j = 0; j < height_; ++j)
        for (uint32_t i = 0; i < width_; ++i) {
            const float fu = face_->lightmapOriginU + kTexel * static_cast<float>(i);
            const float fv = face_->lightmapOriginV + kTexel * static_cast<float>(j);
            int32_t value = 0;
            if (quality_ && !ownGroup) {
                // The centre and the corners are probed first. With none visible the texel is dark
                // at once; with all 5 visible the 16 points below need no rays; in between, each
                // point casts its own.
                const int seen = TestSample(fu + 8, fv + 8, nullptr, 5, false);
                if (seen == 0) continue;
                float sum = 0;
                bool any = false;
                for (int k = 0; k < 4; ++k)
                    for (int l = 0; l < 4; ++l) {
                        // The points lie at 0, 5.33, 10.67 and 16 units, so the outer ones are on
                        // the texel's edges and shared with its neighbours.
                        const float a = fu + static_cast<float>(k) * (kTexel / 3);
                        const float b = fv + static_cast<float>(l) * (kTexel / 3);
                        if (seen < 5 && TestSample(a, b, nullptr, 1, false) == 0) continue;
                        float intensity = 0;
                        if (LightAtPoint(MappingPoint(a, b), s, intensity)) {
                            sum += intensity;
                            any = true;
                        }
                    }
                // 15.9375 is 255 / 16, which makes the sum an average: 16 points of 0.5 sum to 8
                // and give 127. Shadowed points count as 0.
                if (any) value = static_cast<int32_t>(sum * 15.9375f);
            } else {
                GVector point;
                // The fast build takes the intensity at the first visible probe for the whole
                // texel.
                if (!TestSample(fu + 8, fv + 8, &point, 5, true)) continue;
                float intensity = 0;
                if (LightAtPoint(point, s, intensity)) value = static_cast<int32_t>(intensity * 255.0f);
            }
            // Samples have 6 bits: 255 becomes 63, 127 becomes 31, and values under 4 become 0.
            const auto texel = static_cast<uint8_t>(std::min(value, 255) >> 2);
            samples_[j * width_ + i] = texel;
            lit = lit || texel != 0;
        }
    if (lit) StoreLightmap();
    return 1;
}

// Ambient light has no shadows or distance: each texel gets the same amount. A switchable one
// needs only a link with offset 0, so it takes nothing from the pool.
void GLightmapBuilder::ColourAmbient() {
    if (light_->flags & GLight::kSwitchable) {
        auto* link =
            new GLightLink(solid_, face_, light_, 0, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_));
        link->Attach();
        light_->AddLink(link);
        return;
    }
    const int32_t rgb[3] = {static_cast<int32_t>(light_->colour[0] * 255.0f),
                            static_cast<int32_t>(light_->colour[1] * 255.0f),
                            static_cast<int32_t>(light_->colour[2] * 255.0f)};
    AddFlatColour(pool_.get() + face_->lightmapDataOffset, width_ * height_, rgb);
}

// A coarse box test that spares the shadow rays of faces far from the light. A face without
// corners counts as out of reach.
bool GLightmapBuilder::FaceReachesLight(uint32_t faceIndex) const {
    GVector corners[kMaxFaceCorners];
    const int n = solid_->FaceCorners(faceIndex, corners);
    if (n == 0) return false;
    GBounds box = GBounds::Empty();
    for (int c = 0; c < n; ++c)
        ExtendBounds(box, corners[c]);
    GVector sum;
    mapping_->uAxis.Add(mapping_->vAxis, sum);
    // Three texels of margin along both axes: for perpendicular axes of length 1 the sum is 1.414
    // long and r about 67.9.
    const float r = 48.0f * sum.Length();
    const GVector grownMin{box.min.x - r, box.min.y - r, box.min.z - r};
    const GVector grownMax{box.max.x + r, box.max.y + r, box.max.z + r};
    return BoxesOverlap(grownMin, grownMax, light_->boxMin, light_->boxMax);
}

// Counts the probes that see the light, starting with the centre; a count of 1 tests just the
// point given. The first visible point goes to out, which stays untouched when all are in shadow.
int GLightmapBuilder::TestSample(float a, float b, GVector* out, int count, bool stopAtFirst) {
    const uint32_t ignored = (face_->flags & kFaceGroupValid) ? face_->groupId : kNoGroup;
    int seen = 0;
    bool first = true;
    for (int k = 0; k < count && k < 5; ++k) {
        const GVector p = MappingPoint(a + 8 * kProbe[k][0], b + 8 * kProbe[k][1]);
        ++shadowRays_;
        if (world_->IsSegmentShadowed(p, light_->origin, world_->root, ignored)) continue;
        if (first && out) *out = p;
        first = false;
        if (stopAtFirst) return 1;
        ++seen;
    }
    return seen;
}

// Only the share s of the intensity follows the angle. With intensity 0.8, s 0.25 and a cosine of
// 0.5 the result is 0.6 + 0.1 = 0.7, and grazing light still gives 0.6.
bool GLightmapBuilder::LightAtPoint(const GVector& p, float s, float& intensity) const {
    if (!light_->IntensityAt(p, intensity)) return false;
    if (!(face_->flags & kFaceGroupValid) && s > 0) {
        GVector toLight;
        light_->origin.Subtract(p, toLight);
        if (toLight.Length() != 0.0f) toLight.Normalize();
        const float c = std::clamp(toLight.Dot(plane_.normal), 0.0f, 1.0f);
        intensity = intensity * (1 - s) + intensity * s * c;
    }
    return true;
}

void GLightmapBuilder::StoreLightmap() {
    const uint32_t n = width_ * height_;
    if (poolUsed_ + n > kPoolBytes) {
        GEngine::Error(nullptr, "Max lmap data size exceeded");
        return;
    }
    if (!(light_->flags & GLight::kSwitchable)) {
        // Lights that can't be switched are summed in the face's own RGB range, so they need no
        // link at run time.
        AddLightColour(pool_.get() + face_->lightmapDataOffset, samples_, light_->colourBytes, n);
        return;
    }
    const bool uniform = std::all_of(samples_, samples_ + n, [this](uint8_t b) { return b == samples_[0]; });
    const uint32_t offset = uniform ? 0 : poolUsed_;
    if (!uniform) {
        std::memcpy(pool_.get() + poolUsed_, samples_, n);
        poolUsed_ += n;
    }
    auto* link =
        new GLightLink(solid_, face_, light_, offset, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_));
    link->Attach();
    light_->AddLink(link);
}

// Lays out each cell's block as face colours, each followed by the maps of that face's links. The
// block also starts at 1 to keep 0 free: an 8 × 8 face lands at 1, its first link's map at 193.
void GLightmapBuilder::PackCellData() {
    std::unique_ptr<uint8_t[]> block(new uint8_t[kCellBlockBytes]);
    const auto copy = [&](uint32_t& offset, uint32_t bytes, uint32_t& pos) {
        if (uint64_t{pos} + bytes > kCellBlockBytes) {
            GEngine::Error(nullptr, "Temporary lightmap data size exceeded");
            return false;
        }
        if (uint64_t{offset} + bytes > kPoolBytes) return false;
        std::memcpy(block.get() + pos, pool_.get() + offset, bytes);
        // From here the offset counts within the block. A face names one lightmapCell, so its
        // offsets are converted once; a second time would take a block position for a pool offset.
        offset = pos;
        pos += bytes;
        return true;
    };
    for (uint32_t k = 0; k < world_->CellCount(); ++k) {
        uint32_t pos = 1;
        block[0] = 0;
        for (int32_t s = 0; s < scene_->SolidCount(); ++s) {
            GSolid* solid = scene_->SolidAt(s);
            for (uint32_t f = 0; f < solid->faceCount; ++f) {
                GSolidFace& face = solid->faces[f];
                if (face.lightmapCell != k) continue;
                const uint32_t n = uint32_t{face.lightmapWidth} * face.lightmapHeight;
                if (face.lightmapDataOffset && !copy(face.lightmapDataOffset, 3 * n, pos)) return;
                for (int32_t i = 0; i < face.staticLinks.Count(); ++i) {
                    GLightLink* link = face.staticLinks.At(i);
                    if (link->mapOffset && !copy(link->mapOffset, uint32_t{link->width} * link->height, pos)) return;
                }
            }
        }
        world_->Cell(k)->SetLightmapData(block.get(), pos);
    }
}

void GLightmapBuilder::MarkRebuilt() {
    for (int32_t s = 0; s < scene_->SolidCount(); ++s) {
        GSolid* solid = scene_->SolidAt(s);
        for (uint32_t f = 0; f < solid->faceCount; ++f)
            if (solid->faces[f].pageIndex >= 0) solid->faces[f].flags |= kFaceLightmapDirty;
    }
    for (uint32_t k = 0; k < world_->CellCount(); ++k)
        world_->Cell(k)->dirty = 1;
}

// Calls between hundreds return at once, without looking for Escape. Step 0 passes, so a pass
// reports its start.
int GLightmapBuilder::Progress(const char* title, bool mayCancel, int done, int total) {
    if (done % 100 != 0) return 1;
    GEngine* game = gEngineGlobals->game;
    if (total > 0) {
        // Multiplied in 64 bits, since done * 100 leaves the int range above about 21 million
        // steps.
        const int percent = static_cast<int>(int64_t{done} * 100 / total);
        if (percent != gShownPercent) {
            gShownPercent = percent;
            char text[200];
            std::snprintf(text, sizeof text, "%s: %d%% complete", title, percent);
            if (Windowed()) {
                plat::SetWindowText(game->window, text);
            } else if (game) {
                const plat::Point at{0, 0};
                game->DrawSpriteText(game->primarySprite, text, &at, 0xFFFFFF, 0);
            }
        }
    }
    if (!mayCancel) return 1;
    plat::Msg msg;
    // One key press is looked at per call; a key other than Escape lets the build go on.
    if (!plat::PeekMessage(&msg, true, plat::WM_KEYDOWN, plat::WM_KEYDOWN)) return 1;
    if (msg.wParam != plat::VK_ESCAPE) return 1;
    const int answer = plat::MessageBox(game ? game->window : nullptr, "Cancel lightmap creation?", kCaption,
                                        plat::MB_YESNO | plat::MB_ICONQUESTION);
    return answer == plat::IDYES ? 0 : 1;
}
