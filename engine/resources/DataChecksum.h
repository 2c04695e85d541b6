#pragma once
// Which indexed files add their CRC-32 to the data checksum that hosted games
// publish, so that players with different data can be told apart.

// name: the lower-cased bare file name, asked only for a name not yet indexed.
// With checksumAll the game's data-file filter (GEngine::IsChecksummedFile)
// decides; otherwise it decides for media files and the core data files, and
// every other file counts. ".wad" is a media file only in directories.
// Without a game object the filter answers no.
bool CountsForDataChecksum(const char* name, bool checksumAll, bool inDirectory);
