// The one place the programs set SIGXFSZ aside.
#include "common/FileSizeSignal.h"

#include <csignal>

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}
