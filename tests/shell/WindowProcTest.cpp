// The window procedure's message table, driven directly.
#include "shell/Shell.h"

#include "platform/Messages.h"
#include "platform/VirtualKeys.h"

#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Buttons pressed where the menu shows New game, as a player's first click is.
constexpr MenuPoint NewGame = ButtonCentre(MenuButton::NewGame);

class WindowProc : public ::testing::Test {
  protected:
    void SetUp() override { ResetShellState(); }
    static void Send(std::uint32_t message, std::uintptr_t word = 0, std::intptr_t lparam = 0) {
        EXPECT_EQ(EngineWindowProc(0, message, word, lparam), 0);
    }
    static std::intptr_t Position(unsigned x, unsigned y) {
        return static_cast<std::intptr_t>(x | (y << 16));
    }
};

TEST_F(WindowProc, KeysFillAndClearTheKeyTable) {
    Send(Platform::MsgKeyDown, 87);
    Send(Platform::MsgKeyDown, 87); // auto-repeat sets it again
    Send(Platform::MsgKeyDown, Platform::VkShift);
    EXPECT_TRUE(Input().KeyState[87]);
    EXPECT_TRUE(Input().KeyState[16]);
    InputFrameRan(); // a frame has seen both presses: releases now act at once
    Send(Platform::MsgKeyUp, 87);
    EXPECT_FALSE(Input().KeyState[87]);
    EXPECT_TRUE(Input().KeyState[16]);
    // Alt and F10 are system keys: the table never sees them.
    Send(Platform::MsgSysKeyDown, Platform::VkMenu);
    Send(Platform::MsgSysKeyDown, Platform::VkF10);
    EXPECT_FALSE(Input().KeyState[Platform::VkMenu]);
    EXPECT_FALSE(Input().KeyState[Platform::VkF10]);
}

TEST_F(WindowProc, ButtonCodeFollowsTheLastPressAndAnyRelease) {
    EXPECT_EQ(Input().MouseButton, -1);
    const struct {
        std::uint32_t Message;
        int Expected;
    } steps[] = {
        {Platform::MsgLButtonDown, 1}, {Platform::MsgRButtonDown, 2}, {Platform::MsgLButtonUp, 0},
        {Platform::MsgMButtonDown, 3}, {Platform::MsgRButtonUp, 0},   {Platform::MsgRButtonDown, 2},
        {Platform::MsgMButtonUp, 0},
    };
    // A frame runs after each message, so no release waits for one.
    for (const auto& step : steps) {
        Send(step.Message, 0, Position(10, 10));
        EXPECT_EQ(Input().MouseButton, step.Expected) << "message " << step.Message;
        InputFrameRan();
    }
}

// Steps, one character each: 'd'/'u' W down/up, 'L'/'l' left button down/up, 'R'/'r' right
// button down/up, 'c' the frame's click logic consumes the press, '|' a frame has run; a digit
// checks the state now: for keys 1 held, 0 not; for buttons the MouseButton code.
struct TapCase {
    const char* Name;
    const char* Steps;
};

void PrintTo(const TapCase& c, std::ostream* out) {
    *out << c.Name;
}

class QuickTaps : public WindowProc, public ::testing::WithParamInterface<TapCase> {};

TEST_P(QuickTaps, APressReleasedBeforeAnyFrameSawItIsHeldForOneFrame) {
    const TapCase& c = GetParam();
    const bool buttons = std::string(c.Steps).find_first_of("LlRr") != std::string::npos;
    int step = 0;
    for (const char* s = c.Steps; *s; ++s, ++step) {
        switch (*s) {
        case 'd':
            Send(Platform::MsgKeyDown, 'W');
            break;
        case 'u':
            Send(Platform::MsgKeyUp, 'W');
            break;
        case 'L':
            Send(Platform::MsgLButtonDown, 0, Position(NewGame.X, NewGame.Y));
            break;
        case 'l':
            Send(Platform::MsgLButtonUp, 0, Position(NewGame.X, NewGame.Y));
            break;
        case 'R':
            Send(Platform::MsgRButtonDown, 0, Position(NewGame.X, NewGame.Y));
            break;
        case 'r':
            Send(Platform::MsgRButtonUp, 0, Position(NewGame.X, NewGame.Y));
            break;
        case 'c':
            Input().MouseButton = 0;
            break;
        case '|':
            InputFrameRan();
            break;
        case ' ':
            break;
        default:
            const int expected = *s - '0';
            if (buttons)
                EXPECT_EQ(Input().MouseButton, expected) << c.Name << ", step " << step;
            else
                EXPECT_EQ(Input().KeyState['W'], expected == 1) << c.Name << ", step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuickTaps,
    ::testing::Values(TapCase{"a tap between two frames is seen by the next frame only", "du1 |0 |0"},
                      TapCase{"a press a frame has seen is released at once", "d1 |1 u0 |0"},
                      TapCase{"two taps between two frames are seen by one frame", "dudu1 |0"},
                      TapCase{"a tap then a press held: stays down", "dud1 |1 |1 u0"},
                      TapCase{"auto-repeat is no new press", "d |d u0"},
                      TapCase{"a held key stays down every frame", "d1 |1 |1 |1 u0"},
                      TapCase{"a click between two frames is seen by the next frame", "Ll1 |0"},
                      TapCase{"a click the frame consumed stays consumed", "Ll1 c0 |0"},
                      TapCase{"a button a frame has seen is released at once", "L1 |1 l0"},
                      TapCase{"a new press replaces a waiting release", "LlR2 |2 r0"},
                      TapCase{"any release of an unseen press waits", "LRl2 |0"}),
    [](const ::testing::TestParamInfo<TapCase>& info) { return "Case" + std::to_string(info.index); });

// A key's press carries the Ctrl and Shift held at that moment, whatever happens to them before
// a frame reads the key. Steps: 'C'/'c' Ctrl down/up, 'S'/'s' Shift down/up, 'G'/'g' G down/up,
// '|' a frame has run.
TEST_F(WindowProc, AKeyPressCarriesTheModifiersHeldWhenItWentDown) {
    const struct {
        const char* Name;
        const char* Steps;
        std::uint8_t Expected;
    } cases[] = {
        {"a chord tapped between two frames", "CGgc", CtrlModifier},
        {"Ctrl let go after the key, before any frame", "CGcg", CtrlModifier},
        {"a quick Ctrl tap before the key is not held for it", "CcG", NoModifier},
        {"Ctrl pressed after the key", "GC", NoModifier},
        {"Ctrl and Shift", "CSGgsc", CtrlModifier | ShiftModifier},
        {"Ctrl held across frames", "C|G|", CtrlModifier},
    };
    for (const auto& c : cases) {
        ResetShellState();
        for (const char* s = c.Steps; *s; ++s) {
            switch (*s) {
            case 'C':
                Send(Platform::MsgKeyDown, Platform::VkControl);
                break;
            case 'c':
                Send(Platform::MsgKeyUp, Platform::VkControl);
                break;
            case 'S':
                Send(Platform::MsgKeyDown, Platform::VkShift);
                break;
            case 's':
                Send(Platform::MsgKeyUp, Platform::VkShift);
                break;
            case 'G':
                Send(Platform::MsgKeyDown, 'G');
                break;
            case 'g':
                Send(Platform::MsgKeyUp, 'G');
                break;
            case '|':
                InputFrameRan();
                break;
            }
        }
        EXPECT_EQ(Input().KeyPressModifiers['G'], c.Expected) << c.Name;
    }
}

TEST_F(WindowProc, MousePositionIsReadAsUnsignedSixteenBitFields) {
    Send(Platform::MsgMouseMove, 0, Position(400, 300));
    EXPECT_EQ(Input().MouseX, 400.0f);
    EXPECT_EQ(Input().MouseY, 300.0f);
    Send(Platform::MsgMouseMove, 0, Position(0xFFFB, 12));
    EXPECT_EQ(Input().MouseX, 65531.0f);
    EXPECT_EQ(Input().MouseY, 12.0f);
}

TEST_F(WindowProc, AButtonMessageActsWhereItHappenedNotAtTheLastMotion) {
    // After the window moved or changed size no motion need come before the press.
    Send(Platform::MsgMouseMove, 0, Position(400, 300));
    Send(Platform::MsgLButtonDown, 0, Position(400, 445));
    EXPECT_EQ(Input().MouseX, 400.0f);
    EXPECT_EQ(Input().MouseY, 445.0f);
    EXPECT_EQ(Input().MouseButton, ButtonLeft);
    Send(Platform::MsgLButtonUp, 0, Position(420, 450));
    EXPECT_EQ(Input().MouseX, 420.0f);
    EXPECT_EQ(Input().MouseY, 450.0f);
    Send(Platform::MsgRButtonDown, 0, Position(0xFFFB, 12)); // captured, left of the window
    EXPECT_EQ(Input().MouseX, 65531.0f);
    EXPECT_EQ(Input().MouseY, 12.0f);
}

TEST_F(WindowProc, CloseAsksTheLoopToQuit) {
    Platform::WindowMessage message;
    while (Platform::PeekMessage(message)) {}
    Send(Platform::MsgClose);
    ASSERT_TRUE(Platform::PeekMessage(message));
    EXPECT_EQ(message.Id, Platform::MsgQuit);
}

} // namespace
