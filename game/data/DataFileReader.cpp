/*
 * Reads a data file line by line into one reused buffer and finds sections in it. Both searches
 * run forward from the current position, so a caller wanting an earlier section must call Rewind
 * first.
 */
#include "game/data/DataFileReader.h"

#include <cstring>

#include "engine/DataLine.h"
#include "engine/GMemStream.h"
#include "engine/SortedIndex.h"

bool LineBeginsWith(const char* line, const char* name) {
    if (!line || !name) return false;
    return CompareNoCaseN(line, name, std::strlen(name)) == 0;
}

// At least two bytes, room for one character and the terminator.
DataFileReader::DataFileReader(GMemStream& stream, size_t lineSize)
    : stream_(stream), line_(new char[lineSize < 2 ? 2 : lineSize]), lineSize_(lineSize < 2 ? 2 : lineSize) {
    line_[0] = '\0';
}

DataFileReader::~DataFileReader() = default;

bool DataFileReader::NextLine() {
    return ReadDataLine(stream_, line_.get(), lineSize_, &counter_);
}

void DataFileReader::Rewind() {
    stream_.Seek(0);
}

bool DataFileReader::SeekSection(const char* name) {
    while (NextLine()) {
        if (LineBeginsWith(Line(), name)) return true;
    }
    return false;
}

int DataFileReader::FindSection(const char* name) {
    while (NextLine()) {
        if (LineBeginsWith(Line(), name)) {
            while (NextLine()) {
                if (Line()[0] == '{') return 0;
            }
            return 1;
        }
        // Skipping a foreign body keeps an entry that happens to begin with the name from being
        // taken for the header.
        if (Line()[0] == '{') {
            while (NextLine()) {
                if (Line()[0] == '}') break;
            }
        }
    }
    return 1;
}
