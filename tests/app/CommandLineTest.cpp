// Option parsing: what each option sets and how a bad one is reported.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

// Feeds argument lists to ParseCommandLine and checks the fields it fills or the exact message it
// gives back. Each case starts with a fresh CommandLine and error string, so nothing carries over
// from one to the next. The cut-recording cases go through a real file in the temporary folder,
// because --script takes a path.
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
    // The first colon ends the frame number and later ones belong to the name: "12:dir/b:c.png" is
    // frame 12 and file "dir/b:c.png".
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

// The engine ends every line it records, so a recording whose last line has no end was cut while
// it was written ("150 frametime 1" of "150 frametime 16") and is refused; a hand-written script
// may end without one.
TEST(CommandLineOptions, ARecordingCutMidLineIsRefusedAndOneCutAtALineEndIsRead) {
    const std::string whole = "# drask recording: replay it with drask --script FILE\n"
                              "1 frametime 16\n150 frametime 16\n";
    const struct {
        std::string Text;
        const char* Error; // "" when it is read
    } cases[] = {
        {whole.substr(0, whole.size() - 2), ":3: the recording ends in the middle of this line"},
        {whole.substr(0, whole.find("150")), ""},
        {"1 keydown W\n2 keyup W", ""},
    };
    for (const auto& c : cases) {
        const std::string file = testing::TempDir() + "cut-recording.txt";
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the parser opens it. Binary mode keeps the line ends as written.
        std::ofstream(file, std::ios::binary) << c.Text;
        CommandLine line;
        std::string error;
        // An empty Error means the parse has to succeed, so both sides are true for a readable
        // text and both false for a refused one.
        EXPECT_EQ(ParseCommandLine({"--script", file}, line, error), *c.Error == 0) << error;
        if (*c.Error) {
            EXPECT_EQ(error, file + c.Error + " (its writing was cut short)");
        }
        std::remove(file.c_str());
    }
}

} // namespace
