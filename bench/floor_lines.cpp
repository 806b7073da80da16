// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The floor of the import: reads a file line by line with a plain loop and
// counts the lines, the least any importer of it must do.
//
//   quorvane-floor-lines FILE

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) return 1;
    std::string line;
    long long lines = 0, bytes = 0;
    while (std::getline(in, line)) {
        ++lines;
        bytes += static_cast<long long>(line.size());
    }
    std::printf("%lld lines, %lld bytes\n", lines, bytes);
    return 0;
}
