/*
 * Writes a point's coordinates, tab-separated, to the debug log.
 */
#include "ai/nav/GridPoint.h"

#include <cstdio>

#include "ai/nav/AIDebugLog.h"

void GridPoint::LogToDebug() const {
    char line[64];
    std::snprintf(line, sizeof line, "%d\t%d\t%d\n", x, y, z);
    AIDebugLog::Write(line);
}
