/*
 * Walks through one named section of a data file line by line. Open must succeed before the other
 * reading calls, since it creates the reader they use. FindHeader stops just behind the header,
 * and NextEntry goes on from there; both only move forward, so sections have to be sought in file
 * order.
 */
#include "game/data/NamedSectionFile.h"

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"

bool NamedSectionFile::Open(const char* fileName) {
    // Kept for the text of Fail, which needs a name later.
    fileName_ = fileName ? fileName : "";
    FileManagerList* files = gEngineGlobals->fileManager;
    stream_.reset(files && fileName ? files->Open(fileName) : nullptr);
    if (!stream_) return false;
    reader_ = std::make_unique<DataFileReader>(*stream_);
    return true;
}

bool NamedSectionFile::FindHeader(const char* section) {
    while (reader_->NextLine())
        if (StrEqualNoCase(reader_->Line(), section)) return true;
    return false;
}

NamedSectionFile::Next NamedSectionFile::NextEntry() {
    while (reader_->NextLine()) {
        const char first = reader_->Line()[0];
        if (first == '{') continue;
        return first == '}' ? Next::End : Next::Line;
    }
    return Next::Truncated;
}

void NamedSectionFile::Fail(const char* reason) const {
    GEngine::Error(nullptr, "Error reading '%s', line %d  %s", fileName_.c_str(), reader_->LineNumber(),
                   reason ? reason : "");
}
