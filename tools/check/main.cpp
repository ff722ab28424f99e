// drask-check DIR: validates a game folder; exit status 1 when it has errors.
#include "check/Check.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << "usage: drask-check DIR\n"
                     "Reads the game folder DIR with the engine's readers; prints every error as\n"
                     "file:line: message, warnings, then a summary. Exit status 1 when there are errors.\n";
        return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    const CheckResult result = CheckGameFolder(argv[1], std::cerr, std::cout);
    return result.Errors > 0 ? 1 : 0;
}
