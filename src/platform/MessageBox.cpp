// Message boxes: always written to standard error; the modal box only in an interactive run,
// because under automation it would block until the process is killed.
#include "platform/Window.h"

#include "platform/PlatformState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Platform {

void MessageBox(const std::string& text, const std::string& caption, Icon icon) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    if (DialogsSuppressed()) return;
    const Uint32 flags = icon == Icon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr);
}

void SetDialogsSuppressed(bool suppressed) {
    State().DialogsSuppressed = suppressed;
}

bool DialogsSuppressed() {
    if (State().DialogsSuppressed) return true;
    const char* env = std::getenv("DRASK_NO_DIALOGS");
    return env && std::strcmp(env, "1") == 0;
}

} // namespace Platform
