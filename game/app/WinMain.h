#pragma once
// What the program's entry does with a failure nothing else caught.
#include <functional>

// The run's result; a failure thrown out of it ends with its text on standard
// error and exit code 1 (a process exit that a test caught keeps its own code).
int RunReportingFailures(const std::function<int()>& run);
