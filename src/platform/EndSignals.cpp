// The signals that end a session from outside (SIGTERM at logout or from a process manager,
// SIGHUP when the terminal closes, SIGINT from Ctrl+C in it). They are no question to the player
// as a click on the close button is: the handler only notes the signal, and the message loop
// hands the engine an end-of-session message, which keeps what it must and quits.
#include "platform/Messages.h"

#include "platform/PlatformState.h"

#include <csignal>

namespace Platform {
namespace {
volatile std::sig_atomic_t EndSignalSeen = 0;

extern "C" void NoteEndSignal(int) {
    EndSignalSeen = 1;
}
} // namespace

void WatchEndSignals() {
    struct sigaction action {};
    action.sa_handler = NoteEndSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: a write in progress finishes instead of failing half done.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

void QueueEndOfSession() {
    if (!EndSignalSeen) return;
    EndSignalSeen = 0;
    QueueMessage(MsgEndSession);
}

} // namespace Platform
