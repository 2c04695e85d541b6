#pragma once
// Everything that can supply files by bare name, and the list the engine asks
// in order (mods and missions first, then the search paths).
#include <cstdint>

#include "engine/Memory.h"
#include "engine/PtrArray.h"

class GStream;
class GMemStream;

class FileManager : public TrackedObject {
public:
    virtual ~FileManager() = default;
    // A new memory stream holding the whole file, at its start; null when the
    // manager does not have the file or cannot read it. The caller deletes it.
    virtual GMemStream* Open(const char* name) = 0;
    // A new stream from which the file can be read at *offset for *size bytes;
    // null when absent.
    virtual GStream* OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int seek) = 0;
    // True when the manager has the file; the buffer receives a name for it (a
    // full path for a file in a directory) or an empty string.
    virtual bool Find(const char* name, char* buffer, uint32_t size) = 0;
    // 1 when Find has the file, else 0; the buffer (optional) as Find's.
    int Exists(const char* name, char* buffer = nullptr, uint32_t size = 0);

    uint32_t enabled = 1;
};

// Asks its managers in order, skipping null and disabled ones; owns them.
class FileManagerList : public FileManager {
public:
    FileManagerList();
    ~FileManagerList() override;

    GMemStream* Open(const char* name) override;
    GStream* OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int seek) override;
    bool Find(const char* name, char* buffer, uint32_t size) override;

    // Stores a manager at an index (the list grows; unfilled entries are null);
    // the manager it replaces is deleted. A negative index is ignored. Returns 0.
    int SetAt(int index, FileManager* manager);
    // Appends a manager at the end of the search order; returns its index.
    int Add(FileManager* manager);
    int Count() const;
    // Null outside 0..Count()-1.
    FileManager* At(int index) const;

private:
    // Owned; null entries are allowed and skipped.
    ObjectPtrArray<FileManager> managers_;
};
