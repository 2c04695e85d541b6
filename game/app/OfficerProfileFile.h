#pragma once
// The records of "mpofc.dat", one officer profile after another: the version 2
// record is "v2", first, nick and last name, "years:race", the two guns each
// followed by "count:count", "flashbangs:gas:c2", skin and camouflage, then an
// empty line. The older version 1 record has only the names and "years:race".
#include <string>
#include <string_view>
#include <vector>

#include "game/app/OfficerProfile.h"

// Lines of the file are read at most this many characters at a time.
inline constexpr size_t kOfficerLineChars = 299;

// The record texts of a file, each as OfficerProfile::Parse takes it. Lines
// holding only white space are skipped; once a record begins with "v2" every
// later record is read as version 2. A record cut by the end is dropped.
std::vector<std::string> SplitOfficerRecords(std::string_view fileText);
