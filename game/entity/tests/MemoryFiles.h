/*
 * Serves file opens from texts held in memory and puts that source in place of the engine's file
 * manager for as long as an InstalledFiles lives. A test fills the files map, and engine code that
 * opens a name gets a stream over a fresh copy of the text, matched without regard to case.
 */
#pragma once
// A file source of named texts, installed as the engine's file manager for a test.
#include <cstring>
#include <map>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"

class MemoryFiles : public FileManager {
public:
    GMemStream* Open(const char* name) override {
        for (auto& [fileName, text] : files) {
            if (!StrEqualNoCase(fileName.c_str(), name)) continue;
            // The extra byte keeps the block non-empty for an empty text; the stream is told only
            // the text's own size.
            void* block = TrackedNew(text.size() + 1);
            std::memcpy(block, text.data(), text.size());
            auto* stream = new GMemStream;
            stream->OpenOnBuffer(block, static_cast<uint32_t>(text.size()), true, GStream::kRead);
            return stream;
        }
        return nullptr;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        // The buffer is emptied even when the name is found, so the caller learns only yes or no.
        if (buffer && size) buffer[0] = '\0';
        for (auto& entry : files)
            if (StrEqualNoCase(entry.first.c_str(), name)) return true;
        return false;
    }

    std::map<std::string, std::string> files;
};

// Installs a list holding one MemoryFiles for the span of a test.
class InstalledFiles {
public:
    // The old manager is remembered before it is replaced. Nested instances must therefore end in
    // reverse order, or a list that is already gone would be put back.
    InstalledFiles() : files(new MemoryFiles) {
        list.Add(files);
        previous = gEngineGlobals->fileManager;
        gEngineGlobals->fileManager = &list;
    }
    ~InstalledFiles() { gEngineGlobals->fileManager = previous; }
    InstalledFiles(const InstalledFiles&) = delete;
    InstalledFiles& operator=(const InstalledFiles&) = delete;

    MemoryFiles* files; // owned by the list
    FileManagerList list;
    FileManagerList* previous;
};
