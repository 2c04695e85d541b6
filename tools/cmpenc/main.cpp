/*
 * Passes the arguments after the program name to RunCmpEnc and returns its code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/cmpenc/CmpEncCommand.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunCmpEnc(args, std::cout, std::cerr);
}
