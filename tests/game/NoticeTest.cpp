// Notices expire by the engine clock, across its 32-bit wrap too.
#include "game/Notice.h"

#include "platform/Platform.h"

#include <gtest/gtest.h>

namespace {

TEST(Notice, ShowsForItsDurationThenClears) {
    ResetNotice();
    EXPECT_EQ(CurrentNotice(Platform::GetTickCount()), "");
    ShowNotice("Saved", 2000);
    const std::uint32_t at = Notice().ShownAt;
    EXPECT_EQ(CurrentNotice(at), "Saved");
    EXPECT_EQ(CurrentNotice(at + 1999), "Saved");
    EXPECT_EQ(CurrentNotice(at + 2000), "");
    // Once expired it stays gone even if the clock is read at an earlier time again.
    EXPECT_EQ(CurrentNotice(at), "");
}

TEST(Notice, ANewNoticeReplacesTheOldAndTheWrapDoesNotEndIt) {
    ResetNotice();
    ShowNotice("first", 5000);
    ShowNotice("second", 5000);
    Notice().ShownAt = 0xFFFFFF00u; // posted just before the clock wraps
    EXPECT_EQ(CurrentNotice(0x00000100u), "second");
    EXPECT_EQ(CurrentNotice(0xFFFFFF00u + 5000u), "");
}

} // namespace
