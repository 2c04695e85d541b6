#pragma once
// The reading of the career's rule files (objectives, exclusions, valor): a
// section begins at a line equal to its name as a whole, "{" lines are
// skipped and "}" ends it; errors name the file and the line.
#include <memory>
#include <string>

#include "engine/GMemStream.h"
#include "game/data/DataFileReader.h"

class NamedSectionFile {
public:
    // False when the file manager has no such file.
    bool Open(const char* fileName);
    // Reads on to the header line; false at the end of the file.
    bool FindHeader(const char* section);

    enum class Next { Line, End, Truncated };
    // The next entry line of the section, its closing brace, or the end of the file.
    Next NextEntry();

    const char* Line() { return reader_->Line(); }
    int LineNumber() const { return reader_->LineNumber(); }
    // The fatal "Error reading '%s', line %d  %s" (null reason: empty).
    void Fail(const char* reason) const;

private:
    std::string fileName_;
    std::unique_ptr<GMemStream> stream_;
    std::unique_ptr<DataFileReader> reader_;
};
