#pragma once
// One parse of a data file: the stream, its line buffer and the line counter
// that the reading messages quote. The counter runs over the whole parse,
// every physical line included, also across rewinds.
#include <cstddef>
#include <memory>

class GMemStream;

// Data tables read lines of up to this many characters (terminator included)
// unless their own format says otherwise.
inline constexpr size_t kDataLineSize = 3000;

// True when the line's first characters are the name, without regard to case.
bool LineBeginsWith(const char* line, const char* name);

class DataFileReader {
public:
    DataFileReader(GMemStream& stream, size_t lineSize = kDataLineSize);
    ~DataFileReader();
    DataFileReader(const DataFileReader&) = delete;
    DataFileReader& operator=(const DataFileReader&) = delete;

    // The next meaningful line into Line(); false at the end of the stream.
    bool NextLine();
    // Back to the start of the stream; the counter keeps running.
    void Rewind();

    // Scanning form: reads until a line begins with the section name; false at the end.
    bool SeekSection(const char* name);
    // Searching form: the header, then every line up to and including the next
    // line beginning with "{"; a foreign body is skipped up to its "}".
    // 0 when the section was found, 1 at the end of the stream.
    int FindSection(const char* name);

    char* Line() { return line_.get(); }
    size_t LineSize() const { return lineSize_; }
    int* Counter() { return &counter_; }
    int LineNumber() const { return counter_; }
    GMemStream& Stream() { return stream_; }

private:
    GMemStream& stream_;
    std::unique_ptr<char[]> line_;
    size_t lineSize_;
    int counter_ = 0;
};
