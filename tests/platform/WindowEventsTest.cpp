// What the window system says about the window (focus, visibility, geometry) and key repeat, as the
// engine's messages and mouse look see them: SDL events pushed into SDL's own queue, with a real
// window and the real pointer. Run on an X server of its own (scripts/own-display.sh), so nothing
// else moves the pointer or takes the focus.
#include "platform/Messages.h"
#include "platform/Options.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

#include "MenuPoints.h"
#include "SdlEvents.h"
#include "Waiting.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

std::int32_t IgnoreMessages(Platform::Handle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
}

SDL_Event WindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(id);
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

std::intptr_t Packed(unsigned x, unsigned y) {
    return static_cast<std::intptr_t>(x | (y << 16));
}

// A click where the menu shows New game, as a player's first click is.
constexpr MenuPoint NewGame = ButtonCentre(MenuButton::NewGame);

struct Message {
    std::uint32_t Id;
    std::uintptr_t Word;
    std::intptr_t Long;
};

// One frame's mouse look: the pointer is put at (X, Y), then read; the turn it gives and where
// the pointer is afterwards.
struct Look {
    int X, Y;
    double Dx, Dy;
    int AfterX, AfterY;
};

class WindowEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        Platform::SetDialogsSuppressed(true);
        Platform::Configure(Platform::Options{}); // real input: no script
        ASSERT_TRUE(Platform::RegisterWindowClass("DraskWindowEvents", IgnoreMessages));
        Window = Platform::CreateEngineWindow("DraskWindowEvents", "window events", 0, 0, 800, 600);
        ASSERT_NE(Window, 0u);
        Dc = Platform::GetDeviceContext(Window);
        Platform::ShowEngineWindow(Window);
        // The window system's own news of the new window (shown, focused) first, so that nothing
        // real arrives between a case's pushed events.
        ASSERT_TRUE(WaitUntil(
            "the keyboard focus on the new window",
            [] {
                Drain();
                return SDL_GetKeyboardFocus() != nullptr;
            },
            std::chrono::seconds(30)));
        Settle();
    }
    void TearDown() override {
        Platform::DestroyEngineWindow(Window);
        Platform::UnregisterWindowClass("DraskWindowEvents");
    }
    // Key, button and size messages waiting now; motion (the warps of mouse look make some) and
    // timers are not the subject.
    static std::vector<Message> Drain() {
        std::vector<Message> messages;
        Platform::WindowMessage m;
        while (Platform::PeekMessage(m))
            if (m.Id != Platform::MsgMouseMove && m.Id != Platform::MsgTimer)
                messages.push_back(Message{m.Id, m.WordParam, m.LongParam});
        return messages;
    }
    // Focused, nothing pending, a frame drawn since.
    void Settle() {
        SDL_Event gained = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        SDL_PushEvent(&gained);
        Drain();
        Platform::SwapBuffers(Dc);
    }
    Platform::Handle Window = 0, Dc = 0;
};

TEST_F(WindowEvents, RepeatFocusVisibilityAndGeometryReachTheQueueAndMouseLookAsTheyShould) {
    using namespace Platform;
    const Look normal{425, 290, 25, -10, 400, 300}; // a frame as usual: the travel, then the centre
    const Look nothing{425, 290, 0, 0, 400, 300};   // the frame after a change: recentred, no turn
    const Look untouched{425, 290, 0, 0, 425, 290}; // another window's pointer: neither read nor moved
    const struct {
        const char* Name;
        std::vector<SDL_Event> Events;
        std::vector<Message> Expected;
        std::vector<Look> Frames;
    } cases[] = {
        {"a held key's repeats are no new press",
         {Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, true),
          Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, true), Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE)},
         {{MsgKeyDown, VkEscape, 0}, {MsgKeyUp, VkEscape, 0}},
         {normal}},
        {"a key-down of a key already down, repeat flag or not, is no new press",
         {Key(SDL_KEYDOWN, SDL_SCANCODE_F5), Key(SDL_KEYDOWN, SDL_SCANCODE_F5),
          Key(SDL_KEYUP, SDL_SCANCODE_F5), Key(SDL_KEYDOWN, SDL_SCANCODE_F5),
          Key(SDL_KEYUP, SDL_SCANCODE_F5)},
         {{MsgKeyDown, 116, 0}, {MsgKeyUp, 116, 0}, {MsgKeyDown, 116, 0}, {MsgKeyUp, 116, 0}},
         {normal}},
        {"focus lost lets go of every key and button held, and of the pointer",
         {Key(SDL_KEYDOWN, SDL_SCANCODE_W), Key(SDL_KEYDOWN, SDL_SCANCODE_LALT),
          Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 200), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
         {{MsgKeyDown, 'W', 0},
          {MsgSysKeyDown, VkMenu, 0},
          {MsgLButtonDown, 0, Packed(300, 200)},
          {MsgKeyUp, 'W', 0},
          {MsgSysKeyUp, VkMenu, 0},
          {MsgLButtonUp, 0, Packed(300, 200)}},
         {untouched, {500, 400, 0, 0, 500, 400}}},
        {"keys released before the focus went are not released again",
         {Key(SDL_KEYDOWN, SDL_SCANCODE_W), Key(SDL_KEYUP, SDL_SCANCODE_W),
          WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
         {{MsgKeyDown, 'W', 0}, {MsgKeyUp, 'W', 0}},
         {untouched}},
        {"focus back: one frame reads nothing, then mouse look turns again",
         {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {},
         {nothing, normal}},
        {"minimised and restored: one frame reads nothing",
         {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_RESTORED)},
         {},
         {nothing, normal}},
        {"a size change: one frame reads nothing",
         {WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600)},
         {{MsgSize, 0, Packed(800, 600)}},
         {nothing, normal}},
        {"a move: one frame reads nothing",
         {WindowEvent(SDL_WINDOWEVENT_MOVED, 40, 30)},
         {},
         {nothing, normal}},
        {"a button carries its own position, not the last motion's",
         {Motion(100, 100), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, NewGame.X, NewGame.Y),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, NewGame.X + 1, NewGame.Y + 1)},
         {{MsgLButtonDown, 0, Packed(NewGame.X, NewGame.Y)},
          {MsgLButtonUp, 0, Packed(NewGame.X + 1, NewGame.Y + 1)}},
         {normal}},
    };
    for (const auto& c : cases) {
        for (SDL_Event event : c.Events)
            ASSERT_EQ(SDL_PushEvent(&event), 1) << c.Name << ": " << SDL_GetError();
        const std::vector<Message> messages = Drain();
        ASSERT_EQ(messages.size(), c.Expected.size()) << c.Name;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].Id, c.Expected[i].Id) << c.Name << ", message " << i;
            EXPECT_EQ(messages[i].Word, c.Expected[i].Word) << c.Name << ", message " << i;
            EXPECT_EQ(messages[i].Long, c.Expected[i].Long) << c.Name << ", message " << i;
        }
        for (std::size_t f = 0; f < c.Frames.size(); ++f) {
            const Look& look = c.Frames[f];
            SetCursorPos(look.X, look.Y);
            double dx = -1, dy = -1;
            TakeLookMotion(400, 300, dx, dy);
            EXPECT_DOUBLE_EQ(dx, look.Dx) << c.Name << ", frame " << f;
            EXPECT_DOUBLE_EQ(dy, look.Dy) << c.Name << ", frame " << f;
            int x = 0, y = 0;
            GetCursorPos(x, y);
            EXPECT_EQ(x, look.AfterX) << c.Name << ", frame " << f;
            EXPECT_EQ(y, look.AfterY) << c.Name << ", frame " << f;
            SwapBuffers(Dc);
        }
        Settle();
    }
}

TEST_F(WindowEvents, AMinimisedWindowWaitsForTheWindowSystemAndStillGetsItsTimers) {
    SDL_Event minimised = WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_EQ(SDL_PushEvent(&minimised), 1);
    Platform::SetTimer(Window, 10, 100);
    // Not an empty queue (which would draw a frame): the call waits until the timer is due.
    Platform::WindowMessage message;
    ASSERT_TRUE(Platform::PeekMessage(message));
    EXPECT_EQ(message.Id, Platform::MsgTimer);
    Platform::SetTimer(Window, 10, 1000000); // no more of it

    std::atomic<bool> restored{false};
    std::thread restorer([&] {
        // Left minimised a while: long enough for a queue that does not wait to come back empty.
        HoldFor(std::chrono::milliseconds(300));
        restored = true;
        SDL_Event event = WindowEvent(SDL_WINDOWEVENT_RESTORED);
        SDL_PushEvent(&event);
    });
    // The first empty queue, the one a frame would be drawn after, comes only once restored.
    while (Platform::PeekMessage(message)) {}
    EXPECT_TRUE(restored);
    restorer.join();
}

// The options screen changes the video options of a window already open: it is sized, put in
// its mode and back as a start with the same options would open it.
TEST_F(WindowEvents, VideoOptionsChangedWhileOpenReshapeTheWindow) {
    auto viewport = [] {
        int x = 0, y = 0, width = 0, height = 0;
        Platform::GetScreenViewport(x, y, width, height);
        return std::vector<int>{x, y, width, height};
    };
    auto reaches = [&](const char* what, std::vector<int> wanted) {
        return WaitUntil(
            what,
            [&] {
                Drain();
                return viewport() == wanted;
            },
            std::chrono::seconds(10));
    };
    Platform::VideoOptions video;
    video.Scale = 2;
    Platform::ApplyVideoOptions(video);
    EXPECT_TRUE(reaches("the window at twice the screen", {0, 0, 1600, 1200})) << viewport()[2];
    video.Fullscreen = true;
    Platform::ApplyVideoOptions(video);
    EXPECT_TRUE(Platform::IsFullscreen());
    EXPECT_TRUE(reaches("the whole 1920 x 1440 display", {0, 0, 1920, 1440})) << viewport()[2];
    video.Fullscreen = false;
    video.Scale = 1;
    Platform::ApplyVideoOptions(video);
    EXPECT_FALSE(Platform::IsFullscreen());
    EXPECT_TRUE(reaches("the window at the screen's own size", {0, 0, 800, 600})) << viewport()[2];
    EXPECT_EQ(Platform::CurrentOptions().Video.Scale, 1);
}

} // namespace
