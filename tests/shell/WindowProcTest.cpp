// The window procedure's message table, driven directly.
#include "shell/Shell.h"

#include <gtest/gtest.h>

namespace {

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
    for (const auto& step : steps) {
        Send(step.Message, 0, Position(10, 10));
        EXPECT_EQ(Input().MouseButton, step.Expected) << "message " << step.Message;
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

TEST_F(WindowProc, CloseAsksTheLoopToQuit) {
    Platform::WindowMessage message;
    while (Platform::PeekMessage(message)) {}
    Send(Platform::MsgClose);
    ASSERT_TRUE(Platform::PeekMessage(message));
    EXPECT_EQ(message.Id, Platform::MsgQuit);
}

} // namespace
