// drask-check [--plan FILE.png [--plan-size N]] DIR: validates a game folder, optionally drawing
// its plan; exit status 1 when it has errors.
#include "check/Check.h"
#include "common/FileSizeSignal.h"
#include "common/HelpHint.h"
#include "plan/Plan.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <string>

namespace {
// Turns the command line into one folder check and, when asked, one plan picture. Arguments are
// read left to right, and a mistake ends the run before the folder is touched. The check runs
// first, then the plan, which is attempted even when the check found errors. Faults go to standard
// error, while the summary and the plan's name go to standard output.
const char* const Usage =
    "usage: drask-check [--plan FILE.png [--plan-size N]] DIR\n"
    "Reads the game folder DIR with the engine's readers; prints every error as\n"
    "file:line: message, warnings, then a summary. Exit status 1 when there are errors.\n"
    "  --plan FILE.png  also write a top-down picture of the assembled world: surfaces facing up\n"
    "                   shaded by height, walls as lines, the start point with its facing, a\n"
    "                   scale bar and the extents\n"
    "  --plan-size N    the plan's longer side in pixels (default 1024)\n";
}

// Exit status 0 means no errors, 1 means errors in the folder or a plan that could not be written,
// and 2 means a mistake in the options.
int main(int argc, char** argv) {
    // Under a file-size limit a write fails with "File too large" and is reported, never a
    // silent death.
    IgnoreFileSizeSignal();
    std::string dir, plan;
    int planSize = DefaultPlanSize;
    bool sizeGiven = false;
    // A mistake in the options: its own line, then where the options are explained.
    const auto refuse = [](const std::string& mistake) {
        std::cerr << "drask-check: " << mistake << "\n" << HelpHint("drask-check");
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::cout << Usage;
            return 0;
        }
        // Guards both uses of argv[++i] below. The next argument is taken as the value even if it
        // starts with a dash.
        if ((arg == "--plan" || arg == "--plan-size") && i + 1 >= argc) return refuse(arg + " needs a value");
        if (arg == "--plan") {
            plan = argv[++i];
        } else if (arg == "--plan-size") {
            const char* text = argv[++i];
            const char* end = text + std::strlen(text);
            const auto result = std::from_chars(text, end, planSize);
            // from_chars stops at the first character that is not part of the number, so the end
            // test is what refuses "512px".
            if (result.ec != std::errc() || result.ptr != end || planSize < MinPlanSize ||
                planSize > MaxPlanSize)
                return refuse("--plan-size needs a whole number from " + std::to_string(MinPlanSize) +
                              " to " + std::to_string(MaxPlanSize) + ", found \"" + text + "\"");
            sizeGiven = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // An empty argument does not come here; taken as DIR, it is refused after the loop as
            // missing.
            return refuse("unknown option \"" + arg + "\"");
        } else if (!dir.empty()) {
            return refuse("unexpected argument \"" + arg + "\": one game folder is checked at a time");
        } else {
            dir = arg;
        }
    }
    if (dir.empty()) return refuse("DIR is missing: the game folder to check");
    // Tested after the loop because the two options may come in either order.
    if (sizeGiven && plan.empty())
        return refuse("--plan FILE.png is missing: --plan-size sizes the plan it writes");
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
    // Warnings alone leave the status at 0.
    return result.Errors > 0 || planFailed ? 1 : 0;
}
