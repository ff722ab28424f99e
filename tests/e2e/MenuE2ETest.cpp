// The menu as a player meets it: what the first frame shows, the buttons, Escape, exit
// statuses, and the data errors of start-up and of a scene load.
#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

namespace {

struct Box {
    int X0, Y0, X1, Y1;
    bool Contains(int x, int y) const { return x >= X0 && x < X1 && y >= Y0 && y < Y1; }
};
constexpr Box BoxOf(const MenuRect& r) {
    return {static_cast<int>(r.Left), static_cast<int>(r.Top), static_cast<int>(r.Left + r.Width),
            static_cast<int>(r.Top + r.Height)};
}
const Box ContinueBox = BoxOf(ContinueRect);
const Box ButtonBoxes[] = {BoxOf(NewGameRect), BoxOf(SaveRect), BoxOf(LoadRect), BoxOf(ExitRect)};

bool White(const Picture& p, int x, int y) {
    int r, g, b;
    p.Pixel(x, y, r, g, b);
    return r >= 250 && g >= 250 && b >= 250;
}

TEST(MenuE2E, WithoutButtonImagesEachButtonIsAWhiteQuadAtItsRectangle) {
    // Missing images are only reported; their quads draw untextured, which shows the layout.
    const std::string world = CopyOfDemoWorld("no_buttons");
    ASSERT_EQ(std::system(("cd '" + world + "/Res/Menu' && rm -f *.jpg").c_str()), 0);
    const std::string shot = TempFile("no_buttons.png");
    const GameRun run = RunGame("1 mousemove 700 100\n", "--frames 2 --screenshot 1:" + shot, 16, world);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_NE(run.Stderr.find(".jpg"), std::string::npos) << "each missing image is reported";
    const Picture p = ReadPicture(shot);
    ASSERT_FALSE(p.Empty());
    for (const Box& b : ButtonBoxes) {
        const int midY = (b.Y0 + b.Y1) / 2;
        EXPECT_TRUE(White(p, b.X0, b.Y0) && White(p, b.X1 - 1, b.Y1 - 1) && White(p, 400, midY))
            << "button at y " << b.Y0;
        EXPECT_FALSE(White(p, b.X0 - 1, midY)) << "left of the button at y " << b.Y0;
        EXPECT_FALSE(White(p, b.X1, midY)) << "right of the button at y " << b.Y0;
    }
    // No Continue in the start menu: nothing white between the top of its place and New game.
    for (int y = ContinueBox.Y0; y < NewGameRect.Top; y += 5)
        EXPECT_FALSE(White(p, 400, y)) << "y " << y;
}

// A game folder without the Options picture shows exactly the menu the engine drew before it had
// an options screen: the fixture is that engine's screenshot of this same folder (the demo world
// without its Options picture). Repaint the demo menu in the generator, and the fixture must be
// taken again, from an engine without the Options button.
TEST(MenuE2E, WithoutTheOptionsPictureTheMenuIsTheMenuOfBeforeTheOptionsScreen) {
    const std::string world = CopyOfDemoWorld("no_options_picture");
    ASSERT_EQ(std::remove((world + "/Res/Menu/Options.jpg").c_str()), 0);
    const std::string shot = TempFile("no_options_menu.png");
    const GameRun run = RunGame("1 mousemove 795 595\n", "--frames 30 --screenshot 20:" + shot, 16, world);
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    const Picture now = ReadPicture(shot), before = ReadPicture(FIXTURE_FOLDER "/menu-without-options.png");
    ASSERT_FALSE(now.Empty());
    ASSERT_FALSE(before.Empty());
    EXPECT_EQ(now.Width, before.Width);
    EXPECT_EQ(now.Height, before.Height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < now.Rgb.size() && i < before.Rgb.size(); ++i)
        differing += now.Rgb[i] != before.Rgb[i];
    EXPECT_EQ(differing, 0u) << "bytes that differ from the menu of before";
}

TEST(MenuE2E, FirstFrameIsTheMenuAndThePausedMenuAddsOnlyContinue) {
    const std::string start = TempFile("start_menu.png"), paused = TempFile("paused_menu.png");
    // Start menu with the pointer at (120, 150); New game; Escape in the game; the paused menu
    // with the pointer at (680, 150).
    const GameRun run = RunGame("1 mousemove 120 150\n"
                                "2 mousemove " +
                                    ButtonWords(MenuButton::NewGame) +
                                    "\n3 buttondown left\n4 buttonup left\n"
                                    "6 keydown escape\n7 keyup escape\n8 mousemove 680 150\n",
                                "--frames 9 --screenshot 1:" + start + " --screenshot 9:" + paused);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_TRUE(run.At(1).InMenu);
    EXPECT_FALSE(run.At(5).InMenu);
    EXPECT_TRUE(run.At(9).InMenu);
    const Picture a = ReadPicture(start), b = ReadPicture(paused);
    ASSERT_FALSE(a.Empty());
    ASSERT_FALSE(b.Empty());
    ASSERT_EQ(a.Width, 800);
    ASSERT_EQ(a.Height, 600);

    const Box cursorA{120 - 16, 150 - 16, 120 + 16, 150 + 16},
        cursorB{680 - 16, 150 - 16, 680 + 16, 150 + 16};
    int inContinue = 0, inCursorA = 0, inCursorB = 0, elsewhere = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            int r1, g1, b1, r2, g2, b2;
            a.Pixel(x, y, r1, g1, b1);
            b.Pixel(x, y, r2, g2, b2);
            if (r1 == r2 && g1 == g2 && b1 == b2) continue;
            if (ContinueBox.Contains(x, y))
                ++inContinue;
            else if (cursorA.Contains(x, y))
                ++inCursorA;
            else if (cursorB.Contains(x, y))
                ++inCursorB;
            else
                ++elsewhere;
        }
    EXPECT_GT(inContinue, 200 * 50 / 4) << "Continue appears in the paused menu";
    EXPECT_GT(inCursorA, 20) << "the cursor follows the pointer";
    EXPECT_GT(inCursorB, 20) << "the cursor follows the pointer";
    EXPECT_EQ(elsewhere, 0) << "background, buttons and watermark are the same in both menus";

    // The watermark: white text in each corner, far more than the starry sky around it has.
    const Box corners[] = {{0, 4, 110, 24}, {680, 4, 790, 24}, {0, 564, 110, 584}, {680, 564, 790, 584}};
    const int sky = a.CountBright(345, 4, 455, 24);
    for (const Box& c : corners)
        EXPECT_GT(a.CountBright(c.X0, c.Y0, c.X1, c.Y1), sky + 40) << c.X0 << "," << c.Y0;
}

TEST(MenuE2E, EscapeInTheStartMenuEndsTheProgram) {
    const GameRun run = RunGame("3 keydown escape\n", "--timedemo");
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    ASSERT_EQ(run.Trace.size(), 3u);
    EXPECT_EQ(run.Last().Frame, 3u);
    EXPECT_TRUE(run.Last().InMenu);
    EXPECT_EQ(ReadText(TempFile("trace.csv")).substr(0, 55),
              "frame,in_menu,x,y,z,yaw,pitch,on_ground,frame_time,fly\n");
    EXPECT_TRUE(
        std::regex_match(run.Stdout, std::regex("3 frames, [0-9]+\\.[0-9]{3} seconds, [0-9]+\\.[0-9] fps\n")))
        << run.Stdout;
}

TEST(MenuE2E, LoadFromTheStartMenuStartsAGameThatEscapePauses) {
    const GameRun run = RunGame("1 mousemove " + ButtonWords(MenuButton::Load) +
                                    "\n2 buttondown left\n3 buttonup left\n3 mousemove 400 300\n"
                                    "6 keydown escape\n7 keyup escape\n",
                                "--frames 12");
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_FALSE(run.At(3).InMenu);
    EXPECT_TRUE(run.At(7).InMenu) << "paused, with Save and Continue within reach";
    EXPECT_EQ(run.Last().Frame, 12u) << "Escape did not quit";
}

TEST(MenuE2E, EscapePausesContinueAndEscapeReturnAndExitQuits) {
    const GameRun run =
        RunGame(NewGameScript() +
                "6 keydown escape\n7 keyup escape\n" // pause
                "8 mousemove " +
                ButtonWords(MenuButton::Continue) +
                "\n9 buttondown left\n10 buttonup left\n" // Continue
                "10 mousemove 400 300\n"
                "13 keydown escape\n14 keyup escape\n" // pause again
                "16 keydown escape\n17 keyup escape\n" // Escape returns
                "20 keydown escape\n21 keyup escape\n" // pause
                "22 mousemove " +
                ButtonWords(MenuButton::Exit) + "\n23 buttondown right\n"); // Exit, right button
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    EXPECT_FALSE(run.At(6).InMenu); // the frame that reads Escape is still a game frame
    EXPECT_TRUE(run.At(7).InMenu);
    EXPECT_TRUE(run.At(9).InMenu);
    EXPECT_FALSE(run.At(10).InMenu);
    EXPECT_TRUE(run.At(14).InMenu);
    EXPECT_TRUE(run.At(16).InMenu);
    EXPECT_FALSE(run.At(17).InMenu);
    EXPECT_TRUE(run.At(21).InMenu);
    EXPECT_EQ(run.Last().Frame, 23u);
    // The world stays where it was while paused.
    EXPECT_EQ(run.At(9).Y, run.At(6).Y);
}

TEST(MenuE2E, BoundaryClicksDoNothingAndSaveChangesNothingVisible) {
    const std::string before = TempFile("before_save.png"), after = TempFile("after_save.png");
    // The column's left and right edges on New game's row, Continue's bottom edge (and no Continue
    // before a game), New game's top edge: none of them a button.
    constexpr MenuPoint newGame = ButtonCentre(MenuButton::NewGame);
    const GameRun run =
        RunGame("1 mousemove " + PointWords(NewGameRect.Left, newGame.Y) +
                    "\n2 buttondown left\n3 buttonup left\n"
                    "4 mousemove " +
                    PointWords(NewGameRect.Left + NewGameRect.Width, newGame.Y) +
                    "\n5 buttondown left\n6 buttonup left\n"
                    "7 mousemove " +
                    PointWords(newGame.X, ContinueRect.Top + ContinueRect.Height) +
                    "\n8 buttondown left\n9 buttonup left\n"
                    "10 mousemove " +
                    PointWords(newGame.X, NewGameRect.Top) +
                    "\n11 buttondown right\n12 buttonup right\n"
                    "13 mousemove " +
                    ButtonWords(MenuButton::Save) +
                    "\n14 buttondown left\n15 buttonup left\n"
                    "17 mousemove " +
                    ButtonWords(MenuButton::NewGame) + "\n18 buttondown right\n19 buttonup right\n",
                "--frames 20 --screenshot 13:" + before + " --screenshot 16:" + after);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    for (std::uint32_t f = 1; f <= 18; ++f)
        EXPECT_TRUE(run.At(f).InMenu) << "frame " << f;
    EXPECT_FALSE(run.At(19).InMenu) << "the right button works New game";
    const Picture a = ReadPicture(before), b = ReadPicture(after);
    ASSERT_FALSE(a.Empty());
    ASSERT_FALSE(b.Empty());
    EXPECT_EQ(a.Rgb, b.Rgb) << "Save shows nothing";
}

TEST(MenuE2E, ABrokenTextureListEndsTheStartWithStatusOne) {
    const std::string world = CopyOfDemoWorld("bad_texture_list");
    std::ofstream(world + "/Sys/Saves/textures.drasktex") << "two\r\n";
    const GameRun run = RunGame("", "--frames 5", 16, world);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Stderr.find("Error: "), std::string::npos) << run.Stderr;
    EXPECT_NE(run.Stderr.find("textures.drasktex:1"), std::string::npos) << run.Stderr;
    EXPECT_NE(run.Stderr.find("\"two\""), std::string::npos) << run.Stderr;
    EXPECT_TRUE(run.Trace.empty()) << "no frame is drawn";
}

TEST(MenuE2E, ABrokenMapIsReportedAndTheMenuStaysForNewGameAndLoad) {
    // One engine run: New game and then Load both meet the broken map; each names the file, the
    // line and the bad text, and the menu stays through every later frame. That the same load
    // works once the file is repaired, with nothing left over from the failure, is the scene
    // loader's to show (SceneLoad.FailedLoadsChangeNothing).
    const std::string world = CopyOfDemoWorld("bad_map");
    const std::string map = world + "/Sys/Saves/Map1.draskmap";
    std::string broken = ReadText(map);
    broken.replace(0, broken.find('\n'), "0 1x 64 "); // a malformed start point on line 1
    std::ofstream(map, std::ios::binary) << broken;

    const GameRun run = RunGame(NewGameScript() + "10 mousemove " + ButtonWords(MenuButton::Load) +
                                    "\n11 buttondown left\n"
                                    "12 buttonup left\n12 mousemove 400 300\n",
                                "--frames 30", 16, world);
    EXPECT_EQ(run.Status, 0) << run.Stderr;
    const std::string message = "Map1.draskmap:1: expected a number (token 2: start point y), found \"1x\"";
    const std::size_t first = run.Stderr.find(message);
    ASSERT_NE(first, std::string::npos) << run.Stderr;
    EXPECT_NE(run.Stderr.find(message, first + 1), std::string::npos) << "Load reports it too:\n"
                                                                      << run.Stderr;
    ASSERT_EQ(run.Trace.size(), 30u);
    for (const TraceRow& row : run.Trace)
        EXPECT_TRUE(row.InMenu) << "frame " << row.Frame;
}

} // namespace
