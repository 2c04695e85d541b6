#pragma once
// The reader every text data file goes through: one meaningful line at a time,
// trimmed, "//" comments removed, blank lines skipped, physical lines counted.
#include <cstddef>

class GMemStream;

// ReadDataLineEx with comment stripping on.
bool ReadDataLine(GMemStream& stream, char* destination, size_t size, int* lineCounter);

// Delivers the next line into destination (at most size - 1 characters and a
// terminator) and returns true; false at the end of the data or when the
// stream is not open. Every physical line read adds 1 to *lineCounter (null:
// not counted), also those skipped. Without comment stripping empty lines are
// delivered too. Only the first 5999 characters of a physical line are looked at.
bool ReadDataLineEx(GMemStream& stream, char* destination, size_t size, int* lineCounter, bool stripComments);
