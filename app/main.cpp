// Process entry of the engine: options, the game folder, the random seed, the main loop.
#include "CommandLine.h"
#include "EngineHooks.h"
#include "Shell.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

int main(int argc, char** argv) {
    CommandLine options;
    std::string error;
    if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "drask: %s\n%s", error.c_str(), UsageText().c_str());
        return 2;
    }
    if (options.Help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("%s\n", EngineTitle);
        return 0;
    }
    if (!options.DataDir.empty() && chdir(options.DataDir.c_str()) != 0) {
        std::fprintf(stderr, "drask: cannot enter the game folder \"%s\"\n", options.DataDir.c_str());
        return 2;
    }
    Platform::Configure(options.Platform);
    std::srand(static_cast<unsigned>(std::time(nullptr))); // default object names draw from it
    SetEngineHooks(GameHooks());
    return RunMainLoop() ? 0 : 1;
}
