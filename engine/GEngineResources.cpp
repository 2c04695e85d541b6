// The resource family of GEngine: find or create, the by-handle operations,
// unloading, trimming by byte use and the missing-file fallback.
#include <cstdio>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"

namespace {

// A resource used within this many frames is never trimmed.
constexpr int64_t kTrimFrameAge = 100;

} // namespace

// The name is looked up first and make serves only a name the table lacks. With load false a new
// resource stays unloaded until something needs its data.
ResourceHandle GEngine::FindOrCreateResource(ResourceTable& table, const char* name, bool load,
                                             const ResourceMaker& make) {
    const int32_t slot = table.FindOrCreate(name, make);
    if (slot < 0) {
        Error(this, "Cannot create %s %s: the table holds %d already", table.TypeName(), name ? name : "",
              ResourceTable::kMaxSlots);
        // Error normally ends the process. It comes back here when no game object exists or the
        // engine is already closing, and the caller then gets handle 0.
        return 0;
    }
    GResource* resource = table.At(slot);
    if (load) resource->Load();
    return table.HandleOf(slot);
}

// Takes over the resource: it goes into the table or, when that is full, is destroyed here. On
// success it is already loaded and holds one lock, so it cannot be unloaded or trimmed until that
// lock is given back.
ResourceHandle GEngine::CreateResource(ResourceTable& table, GResource* resource) {
    if (!resource) return 0;
    const int32_t slot = table.Append(resource);
    if (slot < 0) {
        // Owns the resource to the end of the block, so its name is still valid while the message
        // is formatted.
        const std::unique_ptr<GResource> refused(resource);
        Error(this, "Cannot create %s %s: the table holds %d already", table.TypeName(), resource->name,
              ResourceTable::kMaxSlots);
        return 0;
    }
    resource->Lock();
    return table.HandleOf(slot);
}

// Handle 0 means no resource and passes silently; any other handle the table cannot resolve leaves
// a line in the debug log. Both give null, which the by-handle operations below turn into 0 or no
// action.
GResource* GEngine::GetResource(const ResourceTable& table, ResourceHandle h) {
    GResource* resource = table.AtHandle(h);
    if (!resource && h != 0) Print("No %s has handle %08x", table.TypeName(), h);
    return resource;
}

int32_t GEngine::LockResource(ResourceTable& table, ResourceHandle h) {
    GResource* resource = GetResource(table, h);
    return resource ? resource->Lock() : 0;
}

int32_t GEngine::UnlockResource(ResourceTable& table, ResourceHandle h) {
    GResource* resource = GetResource(table, h);
    return resource ? resource->Unlock() : 0;
}

void GEngine::UnloadResource(ResourceTable& table, ResourceHandle h) {
    GResource* resource = GetResource(table, h);
    if (resource && resource->lockCount <= 0) resource->Unload();
}

// A locked resource is logged and left loaded. With emptyTable set, the table is cleared
// afterwards whether or not locked ones were met.
void GEngine::UnloadAllResources(ResourceTable& table, bool emptyTable) {
    for (int32_t slot = 0; slot < table.SlotCount(); ++slot) {
        GResource* resource = table.At(slot);
        if (!resource) continue;
        if (resource->lockCount <= 0) {
            resource->Unload();
        } else {
            Print("Cannot unload %s -- it's locked", resource->name);
        }
    }
    if (emptyTable) table.Clear();
}

// Unloads the least recently used resources until enough bytes are counted off. With 1000 bytes
// held and a limit of 700 the excess is 300; a victim of 200 leaves 100, and a second of 150
// brings it to -50 and ends the loop.
void GEngine::TrimResourceTable(ResourceTable& table, uint64_t byteLimit) {
    uint64_t secondBytes = 0;
    const uint64_t total = table.MemorySum(secondBytes) + secondBytes;
    if (total <= byteLimit) return;
    int64_t excess = static_cast<int64_t>(total - byteLimit);
    // Signed, so that in the first 100 frames nothing counts as old.
    const int64_t oldBefore = static_cast<int64_t>(gEngineGlobals->frameNumber) - kTrimFrameAge;
    // Each resource is taken once: one whose Unload keeps it loaded must not stall the loop.
    std::vector<bool> taken(static_cast<size_t>(table.SlotCount()), false);
    while (excess > 0) {
        int32_t oldest = -1;
        for (int32_t slot = 0; slot < table.SlotCount() && slot < static_cast<int32_t>(taken.size()); ++slot) {
            const GResource* r = table.At(slot);
            if (!r || taken[slot] || r->lockCount > 0 || !r->IsLoaded()) continue;
            // In frame 250 oldBefore is 150: a resource last used in frame 149 may go, one used in
            // frame 150 stays.
            if (static_cast<int64_t>(r->lastUsedFrame) >= oldBefore) continue;
            // The strict comparison lets the lower slot win when two were last used in the same
            // frame.
            if (oldest < 0 || r->lastUsedFrame < table.At(oldest)->lastUsedFrame) oldest = slot;
        }
        // What remains is locked, unloaded, too recent or already taken, so the table may stay
        // above the limit.
        if (oldest < 0) return;
        taken[oldest] = true;
        GResource* victim = table.At(oldest);
        uint32_t second = 0;
        // Measured before Unload, which may free the very data being counted.
        const uint32_t mainBytes = victim->MemoryUsage(second);
        excess -= static_cast<int64_t>(mainBytes) + second;
        victim->Unload();
    }
}

// The caller owns the returned stream. A missing file manager or a null name goes the same way as
// a file that was not found.
std::unique_ptr<GMemStream> GEngine::OpenResourceFile(const char* typeName, const char* fileName,
                                                      const char* extension) {
    FileManagerList* files = gEngineGlobals->fileManager;
    if (files && fileName) {
        if (GMemStream* stream = files->Open(fileName)) return std::unique_ptr<GMemStream>(stream);
    }
    return OpenDefaultFile(typeName, fileName, extension);
}

std::unique_ptr<GMemStream> GEngine::OpenDefaultFile(const char* typeName, const char* lastTried,
                                                     const char* extension) {
    const char* tried = lastTried ? lastTried : "";
    char defaultName[64];
    if (textureOptionFlags & kDefaultFileFallback) {
        ReportNotFound(typeName, tried);
        std::snprintf(defaultName, sizeof defaultName, "default%s", extension ? extension : "");
        // From here on the fatal error names the default file, since the report above has already
        // named the first one.
        tried = defaultName;
        if (FileManagerList* files = gEngineGlobals->fileManager) {
            if (GMemStream* stream = files->Open(defaultName)) return std::unique_ptr<GMemStream>(stream);
        }
    }
    ErrorOpening(this, tried);
    return nullptr;
}
