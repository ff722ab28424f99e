// Option parsing: what each option sets and how a bad one is reported.
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineOptions, AutomationOptionsReachThePlatform) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--no-dialogs", "--fixed-frame-time", "16", "--frames", "30",
                                  "--screenshot", "3:a.png", "--screenshot", "12:dir/b:c.png", "--data",
                                  "game", "--timedemo", "--record", "run.rec", "--strict"},
                                 line, error))
        << error;
    EXPECT_TRUE(line.Platform.NoDialogs);
    EXPECT_EQ(line.Platform.FixedFrameTime, 16u);
    EXPECT_EQ(line.Platform.QuitAfterFrame, 30u);
    ASSERT_EQ(line.Platform.Screenshots.size(), 2u);
    EXPECT_EQ(line.Platform.Screenshots[1].Frame, 12u);
    EXPECT_EQ(line.Platform.Screenshots[1].File, "dir/b:c.png");
    EXPECT_EQ(line.DataDir, "game");
    EXPECT_TRUE(line.TimeDemo);
    EXPECT_EQ(line.RecordFile, "run.rec");
    EXPECT_TRUE(line.Strict);
}

TEST(CommandLineOptions, MalformedOptionsAreRefusedWithAReason) {
    const struct {
        std::vector<std::string> Args;
        const char* Expected;
    } cases[] = {
        {{"--frames"}, "option --frames needs a value"},
        {{"--record"}, "option --record needs a value"},
        {{"--frames", "0"}, "--frames expects a frame count from 1, found \"0\""},
        {{"--frames", "-3"}, "--frames expects a frame count from 1, found \"-3\""},
        {{"--fixed-frame-time", "16ms"},
         "--fixed-frame-time expects whole milliseconds from 1, found \"16ms\""},
        {{"--screenshot", "x.png"}, "--screenshot expects FRAME:FILE.png, found \"x.png\""},
        {{"--screenshot", "3:"}, "--screenshot expects FRAME:FILE.png, found \"3:\""},
        {{"--script", "/nonexistent/script.txt"}, "cannot read script \"/nonexistent/script.txt\""},
        {{"--script", "/"}, "cannot read script \"/\""}, // a folder, never an empty script
        {{"--fullscreen"}, "unknown option \"--fullscreen\""},
    };
    for (const auto& c : cases) {
        CommandLine line;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(c.Args, line, error)) << c.Expected;
        EXPECT_EQ(error, c.Expected);
    }
}

} // namespace
