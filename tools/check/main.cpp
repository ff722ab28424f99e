// drask-check [--plan FILE.png [--plan-size N]] DIR: validates a game folder, optionally drawing
// its plan; exit status 1 when it has errors.
#include "check/Check.h"
#include "plan/Plan.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <string>

namespace {
const char* const Usage =
    "usage: drask-check [--plan FILE.png [--plan-size N]] DIR\n"
    "Reads the game folder DIR with the engine's readers; prints every error as\n"
    "file:line: message, warnings, then a summary. Exit status 1 when there are errors.\n"
    "  --plan FILE.png  also write a top-down picture of the assembled world: surfaces facing up\n"
    "                   shaded by height, walls as lines, the start point with its facing, a\n"
    "                   scale bar and the extents\n"
    "  --plan-size N    the plan's longer side in pixels (default 1024)\n";
}

int main(int argc, char** argv) {
    std::string dir, plan;
    int planSize = DefaultPlanSize;
    bool sizeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::cout << Usage;
            return 0;
        }
        if ((arg == "--plan" || arg == "--plan-size") && i + 1 >= argc) {
            std::cerr << "drask-check: " << arg << " needs a value\n" << Usage;
            return 2;
        }
        if (arg == "--plan") {
            plan = argv[++i];
        } else if (arg == "--plan-size") {
            const char* text = argv[++i];
            const char* end = text + std::strlen(text);
            const auto result = std::from_chars(text, end, planSize);
            if (result.ec != std::errc() || result.ptr != end || planSize < MinPlanSize ||
                planSize > MaxPlanSize) {
                std::cerr << "drask-check: --plan-size needs a whole number from " << MinPlanSize << " to "
                          << MaxPlanSize << ", found \"" << text << "\"\n";
                return 2;
            }
            sizeGiven = true;
        } else if (arg.empty() || arg[0] == '-' || !dir.empty()) {
            std::cerr << Usage;
            return 2;
        } else {
            dir = arg;
        }
    }
    if (dir.empty() || (sizeGiven && plan.empty())) {
        std::cerr << Usage;
        return 2;
    }
    const CheckResult result = CheckGameFolder(dir, std::cerr, std::cout);
    bool planFailed = false;
    if (!plan.empty()) {
        std::string error;
        if (WritePlan(dir, plan, planSize, error))
            std::cout << "plan: " << plan << "\n";
        else {
            std::cerr << "drask-check: " << error << "\n";
            planFailed = true;
        }
    }
    return result.Errors > 0 || planFailed ? 1 : 0;
}
