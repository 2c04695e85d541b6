/*
 * Looks files up by name through an ordered list of managers. Each search of the list walks from
 * index 0, passes over null and disabled entries and stops at the first manager that succeeds, so
 * a lower index overrides a higher one. The list is itself a FileManager and can stand wherever
 * one is expected.
 */
#include "engine/FileManager.h"

#include "engine/GMemStream.h"

int FileManager::Exists(const char* name, char* buffer, uint32_t size) {
    char scratch[260];
    // Find gets a real buffer even when the caller wants only the yes or no.
    if (!buffer || size == 0) {
        buffer = scratch;
        size = sizeof scratch;
    }
    return Find(name, buffer, size) ? 1 : 0;
}

FileManagerList::FileManagerList() : managers_(20) {
    managers_.SetOwnsElements(true);
}

FileManagerList::~FileManagerList() = default;

GMemStream* FileManagerList::Open(const char* name) {
    for (int32_t i = 0; i < managers_.Count(); ++i) {
        FileManager* manager = managers_.At(i);
        if (!manager || !manager->enabled) continue;
        if (GMemStream* stream = manager->Open(name)) return stream;
    }
    return nullptr;
}

GStream* FileManagerList::OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int seek) {
    for (int32_t i = 0; i < managers_.Count(); ++i) {
        FileManager* manager = managers_.At(i);
        if (!manager || !manager->enabled) continue;
        if (GStream* stream = manager->OpenRegion(name, offset, size, seek)) return stream;
    }
    return nullptr;
}

bool FileManagerList::Find(const char* name, char* buffer, uint32_t size) {
    // Callers read the buffer whatever the answer, also when no manager is asked.
    if (buffer && size > 0) buffer[0] = '\0';
    for (int32_t i = 0; i < managers_.Count(); ++i) {
        FileManager* manager = managers_.At(i);
        if (!manager || !manager->enabled) continue;
        if (manager->Find(name, buffer, size)) return true;
    }
    return false;
}

// A null manager empties the slot without moving the later ones, so their indexes and search order
// hold.
int FileManagerList::SetAt(int index, FileManager* manager) {
    if (index < 0) return 0;
    // The list owns its managers: one that is replaced (a mod rescan) goes with it.
    FileManager* old = index < managers_.Count() ? managers_.At(index) : nullptr;
    managers_.SetAt(index, manager);
    // Storing the manager that is already there must not delete it, because the list still points
    // at it.
    if (old && old != manager) delete old;
    return 0;
}

int FileManagerList::Add(FileManager* manager) {
    return managers_.Add(manager);
}

int FileManagerList::Count() const {
    return managers_.Count();
}

FileManager* FileManagerList::At(int index) const {
    return index >= 0 && index < managers_.Count() ? managers_.At(index) : nullptr;
}
