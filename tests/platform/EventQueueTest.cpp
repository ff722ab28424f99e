// The window system's events as the engine receives them: SDL events pushed into SDL's own
// queue come out of the platform's message queue translated, with a real window open (Xvfb).
#include "platform/Messages.h"
#include "platform/Options.h"
#include "platform/Window.h"

#include "MenuPoints.h"
#include "SdlEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pushes hand-made SDL events into SDL's queue and reads back what the platform layer turns them
// into. The fixture opens a window for each test and empties the queue, so that what Drain returns
// later comes from the events the test pushed. One test runs a table of single events against the
// expected message, key code and packed position. The other turns on script mode and checks that
// key and mouse input is dropped while a quit request still gets through. The window procedure
// does nothing, because messages are read straight from the queue.
std::int32_t IgnoreMessages(Platform::Handle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
}

// No window id is set, yet the table still expects the resulting close message to carry the
// fixture's window.
SDL_Event WindowClose() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    return event;
}

SDL_Event Quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

// Puts x in the low 16 bits and y in the next 16: (10, 20) gives 10 + 20 * 65536 = 1310730. x must
// be below 65536 or it would spill into y, which is why the case at -5 passes the wrapped value
// 65536 - 5 = 65531.
std::intptr_t Packed(unsigned x, unsigned y) {
    return static_cast<std::intptr_t>(x | (y << 16));
}

// A click where the menu shows New game, as a player's first click is.
constexpr MenuPoint NewGame = ButtonCentre(MenuButton::NewGame);

class EventQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        Platform::SetDialogsSuppressed(true);
        // Options outlive a single test, so default ones are set here and again in TearDown;
        // otherwise script mode from one test would swallow the next one's input.
        Platform::Configure(Platform::Options{});
        ASSERT_TRUE(Platform::RegisterWindowClass("DraskEventTest", IgnoreMessages));
        Window = Platform::CreateEngineWindow("DraskEventTest", "events", 0, 0, 800, 600);
        // A fatal failure here skips the test body, but googletest still runs TearDown.
        ASSERT_NE(Window, 0u);
        Drain(); // whatever the window system said about the new window
    }
    void TearDown() override {
        Platform::Configure(Platform::Options{});
        // The window goes before the class it was created from, the reverse of SetUp.
        Platform::DestroyEngineWindow(Window);
        Platform::UnregisterWindowClass("DraskEventTest");
    }
    // The input and close messages waiting now; size and timer messages are not the subject.
    static std::vector<Platform::WindowMessage> Drain() {
        std::vector<Platform::WindowMessage> messages;
        Platform::WindowMessage message;
        // The loop ends when PeekMessage returns false, so it relies on each call taking a message
        // out. Size and timer messages are removed as well, just not returned.
        while (Platform::PeekMessage(message))
            if (message.Id != Platform::MsgSize && message.Id != Platform::MsgTimer)
                messages.push_back(message);
        return messages;
    }
    Platform::Handle Window = 0;
};

TEST_F(EventQueue, EventsArriveAsTheEngineMessages) {
    // Word is the key code for key messages and 0 for the rest; Long is the packed position for
    // mouse messages and 0 for the rest.
    const struct {
        const char* Name;
        SDL_Event Event;
        std::uint32_t Id; // MsgNone: nothing arrives
        std::uintptr_t Word;
        std::intptr_t Long;
    } cases[] = {
        {"W down", Key(SDL_KEYDOWN, SDL_SCANCODE_W), Platform::MsgKeyDown, 'W', 0},
        {"W up", Key(SDL_KEYUP, SDL_SCANCODE_W), Platform::MsgKeyUp, 'W', 0},
        // The key under the same finger on any layout: an AZERTY board types 'z' there.
        {"W position on another layout", Key(SDL_KEYDOWN, SDL_SCANCODE_W, false, SDLK_z),
         Platform::MsgKeyDown, 'W', 0},
        {"Space", Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE), Platform::MsgKeyDown, 32, 0},
        {"Escape", Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE), Platform::MsgKeyUp, 27, 0},
        {"left Shift", Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT), Platform::MsgKeyDown, 16, 0},
        {"right Shift", Key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT), Platform::MsgKeyDown, 16, 0},
        {"right Shift up", Key(SDL_KEYUP, SDL_SCANCODE_RSHIFT), Platform::MsgKeyUp, 16, 0},
        {"left Alt is a system key", Key(SDL_KEYDOWN, SDL_SCANCODE_LALT), Platform::MsgSysKeyDown, 18, 0},
        {"right Alt up", Key(SDL_KEYUP, SDL_SCANCODE_RALT), Platform::MsgSysKeyUp, 18, 0},
        {"F10 is a system key", Key(SDL_KEYDOWN, SDL_SCANCODE_F10), Platform::MsgSysKeyDown, 121, 0},
        {"F9 is not", Key(SDL_KEYDOWN, SDL_SCANCODE_F9), Platform::MsgKeyDown, 120, 0},
        {"a key without a code", Key(SDL_KEYDOWN, SDL_SCANCODE_MUTE), Platform::MsgNone, 0, 0},
        {"left press", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, NewGame.X, NewGame.Y),
         Platform::MsgLButtonDown, 0, Packed(NewGame.X, NewGame.Y)},
        {"left release", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, NewGame.X + 1, NewGame.Y + 1),
         Platform::MsgLButtonUp, 0, Packed(NewGame.X + 1, NewGame.Y + 1)},
        {"right press", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20), Platform::MsgRButtonDown, 0,
         Packed(10, 20)},
        {"middle release", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 10, 20), Platform::MsgMButtonUp, 0,
         Packed(10, 20)},
        {"a side button", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 10, 20), Platform::MsgNone, 0, 0},
        {"motion", Motion(123, 456), Platform::MsgMouseMove, 0, Packed(123, 456)},
        // A captured pointer left of the window: the unsigned 16-bit field wraps.
        {"motion left of the window", Motion(-5, 700), Platform::MsgMouseMove, 0, Packed(65531, 700)},
        {"window close", WindowClose(), Platform::MsgClose, 0, 0},
        {"quit (what SIGTERM becomes)", Quit(), Platform::MsgClose, 0, 0},
    };
    for (const auto& c : cases) {
        // SDL_PushEvent takes a non-const pointer, so the const table entry is copied first.
        SDL_Event event = c.Event;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative value on error.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << c.Name << ": " << SDL_GetError();
        // Draining after every push ties each message to its own case, so a stray extra message
        // fails the case that caused it.
        const std::vector<Platform::WindowMessage> messages = Drain();
        if (c.Id == Platform::MsgNone) {
            EXPECT_TRUE(messages.empty()) << c.Name;
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << c.Name;
        EXPECT_EQ(messages[0].Window, Window) << c.Name;
        EXPECT_EQ(messages[0].Id, c.Id) << c.Name;
        EXPECT_EQ(messages[0].WordParam, c.Word) << c.Name;
        EXPECT_EQ(messages[0].LongParam, c.Long) << c.Name;
    }
}

TEST_F(EventQueue, WhileAScriptRunsRealInputIsIgnoredButQuitStillArrives) {
    Platform::Options scripted;
    scripted.HasScript = true; // an empty script: nothing of its own to queue
    // Replaces the default options from SetUp while the window is already open, so the switch has
    // to take effect on a live queue.
    Platform::Configure(scripted);
    for (SDL_Event event : {Key(SDL_KEYDOWN, SDL_SCANCODE_W), Key(SDL_KEYUP, SDL_SCANCODE_W),
                            Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, NewGame.X, NewGame.Y),
                            Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, NewGame.X, NewGame.Y), Motion(10, 10)})
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    EXPECT_TRUE(Drain().empty());

    SDL_Event quit = Quit();
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    const std::vector<Platform::WindowMessage> messages = Drain();
    // Exactly one message also shows that the earlier input was discarded and not held back for a
    // later read.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Id, Platform::MsgClose);
}

} // namespace
