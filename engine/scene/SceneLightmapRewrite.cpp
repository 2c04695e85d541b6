/*
 * Builds the whole new scene file in memory, then puts it in place of the old one. The bytes
 * before the old lightmap offset are copied as they stand, the light links follow light by light,
 * then each solid's lightmap placement, and last the updated header is encoded over the start of
 * the block. Nothing on disk changes until the final write, so an earlier return of 0 leaves the
 * old file as it was.
 */
#include "engine/scene/SceneLightmapRewrite.h"

#include <memory>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "engine/scene/SceneFileHeader.h"
#include "engine/world/RecordCursor.h"
#include "engine/world/GLightLink.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldLight.h"
#include "engine/world/GWorldScene.h"
#include "platform/files.h"

namespace {

constexpr uint32_t kPlacementSize = 28;
constexpr uint32_t kDisabledRelease = 0x10000000;

// The bytes the new section takes, so the output can be one block.
uint64_t SectionSize(GWorldScene& scene, uint32_t& linkCount) {
    uint64_t size = 0;
    linkCount = 0;
    for (int32_t l = 0; l < scene.LightCount(); ++l)
        if (const GWorldLight* light = scene.LightAt(l)) linkCount += static_cast<uint32_t>(light->links.Count());
    size += uint64_t{linkCount} * GLightLink::kRecordSize;
    for (int32_t s = 0; s < scene.SolidCount(); ++s)
        size += uint64_t{scene.SolidAt(s)->faceCount} * kPlacementSize;
    // A cell takes 8 bytes plus its data: one with 1000 bytes counts 1008, and an empty one still
    // counts 8.
    if (const GWSolid* world = scene.World())
        for (uint32_t c = 0; c < world->CellCount(); ++c)
            size += 8 + uint64_t{world->Cell(c)->lightmapDataSize};
    return size;
}

} // namespace

int RewriteSceneLightmaps(GWorldScene& scene, const char* fileName) {
    FileManagerList* files = gEngineGlobals->fileManager;
    GWSolid* world = scene.World();
    if (!files || !fileName || !world) return 0;
    char found[260] = "";
    if (!files->Find(fileName, found, sizeof found) || !found[0]) return 0;
    std::string output = found;
    if (StrEqualNoCase(found, fileName)) {
        // Inside an archive: the archive stays as it is.
        output = std::string("c:\\") + fileName;
        GEngine::Warning(nullptr, "Scene is in a resource file -- writing modified scene to %s", output.c_str());
    }

    std::unique_ptr<GMemStream> current(files->Open(fileName));
    uint8_t raw[SceneFileHeader::kSize];
    if (!current || !ReadExactly(*current, raw, sizeof raw)) return 0;
    SceneFileHeader header;
    header.Decode(raw);
    const uint32_t kept = header.lightmapOffset;
    // The offset must lie past the header and within the file. One equal to the file's size
    // passes, and then the whole file is kept.
    if (kept < SceneFileHeader::kSize || kept > current->Size()) return 0;

    // Cells whose data still lies in the old section read it now.
    for (uint32_t c = 0; c < world->CellCount(); ++c)
        world->Cell(c)->BuildPages(nullptr);
    uint32_t linkCount = 0;
    const uint64_t total = kept + SectionSize(scene, linkCount);
    // The sum is made in 64 bits, so a file too long for the 32-bit length is refused here instead
    // of wrapping to a small block.
    if (total > 0xFFFFFFFFull) return 0;
    GMemStream out;
    out.OpenOnBuffer(nullptr, static_cast<uint32_t>(total), true, GStream::kReadWrite);
    if (!current->Seek(0) || current->CopyTo(out, kept) != kept) return 0;
    // Null lights are skipped here just as in the count, so the header's linkCount equals the
    // records written.
    for (int32_t l = 0; l < scene.LightCount(); ++l)
        if (const GWorldLight* light = scene.LightAt(l))
            for (int32_t k = 0; k < light->links.Count(); ++k)
                if (!light->links.At(k)->Write(out)) return 0;
    for (int32_t s = 0; s < scene.SolidCount(); ++s)
        if (!scene.SolidAt(s)->WriteLightmapPlacement(out)) return 0;

    // Taken before the seek back to 0, after which Tell would no longer give the end of the data.
    const uint32_t length = out.Tell();
    header.lengthAfterHeader = length - SceneFileHeader::kSize;
    header.lightLinkCount = linkCount;
    header.lightmapOffset = kept;
    header.Encode(raw);
    if (!out.Seek(0) || out.Write(raw, sizeof raw) != sizeof raw) return 0;

    // Written beside the old file and renamed over it: a failure leaves the old file whole.
    if (!plat::WriteFileAtomic(output, out.Data(), length)) {
        GEngine::Warning(nullptr, "Cannot create %s", output.c_str());
        return 0;
    }
    if (GEngine* game = gEngineGlobals->game) game->lightmapBudget = kDisabledRelease;
    return 1;
}
