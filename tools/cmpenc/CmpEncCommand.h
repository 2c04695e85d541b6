#pragma once
// The cmpenc command line, apart from main so that tests can run it.
#include <ostream>
#include <span>
#include <string>

constexpr int kCmpEncOk = 0;
constexpr int kCmpEncFailed = 1;
constexpr int kCmpEncUsage = 2;

// Reports go to out, errors to err; returns one of the codes above.
int RunCmpEnc(std::span<const std::string> args, std::ostream& out, std::ostream& err);
