// The engine as installed with `cmake --install` into a prefix of the test's own: the programs
// find the demo world installed beside them from any folder, the tools read it, and the
// manual pages, desktop entry and metainfo are what their readers accept.
#include "GameRun.h"
#include "MenuPoints.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class Installed : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Prefix = new std::string(TempFile("prefix"));
        const std::string log = TempFile("install.log");
        InstallStatus = Shell(std::string(CMAKE_BINARY) + " --install " + Quote(BUILD_FOLDER) + " --prefix " +
                              Quote(*Prefix) + " > " + Quote(log) + " 2>&1");
        InstallLog = new std::string(ReadText(log));
    }
    static void TearDownTestSuite() {
        delete Prefix;
        delete InstallLog;
    }
    void SetUp() override { ASSERT_EQ(InstallStatus, 0) << *InstallLog; }

    // Runs an installed program in `folder`; its exit status, with its output in `output`.
    int Run(const std::string& folder, const std::string& command, std::string& output) const {
        const std::string file = TempFile("installed.out");
        const int status = Shell("cd " + Quote(folder) + " && XDG_CONFIG_HOME=" + Quote(ConfigHomeFolder()) +
                                 " XDG_DATA_HOME=" + Quote(DataHomeFolder()) + " timeout -s KILL 300 " +
                                 *Prefix + "/bin/" + command + " > " + Quote(file) + " 2>&1");
        output = ReadText(file);
        return status;
    }
    // The menu as the installed drask draws it in `folder` (the pointer parked in a corner).
    Picture Menu(const std::string& folder, const std::string& name, const std::string& extra = "") const {
        const std::string script = TempFile(name + ".script"), shot = TempFile(name + ".png");
        std::ofstream(script) << "1 mousemove 795 595\n";
        std::string output;
        EXPECT_EQ(Run(folder,
                      "drask --no-dialogs --fixed-frame-time 16 --script " + Quote(script) +
                          " --frames 30 --screenshot 20:" + Quote(shot) + " " + extra,
                      output),
                  0)
            << output;
        return ReadPicture(shot);
    }
    static std::string* Prefix;
    static std::string* InstallLog;
    static int InstallStatus;
};
std::string* Installed::Prefix = nullptr;
std::string* Installed::InstallLog = nullptr;
int Installed::InstallStatus = -1;

TEST_F(Installed, FromAFolderWithoutAGameTheEngineOpensItsDemoWorldsMenu) {
    const std::string empty = TempFile("empty");
    ASSERT_EQ(Shell("mkdir -p " + Quote(empty)), 0);
    const Picture installed = Menu(empty, "installed_menu");
    // The same generator made the test's demo world: the installed one shows the same menu.
    const Picture built = Menu(empty, "built_menu", "--data " + Quote(DemoWorld()));
    ASSERT_FALSE(installed.Empty());
    ASSERT_FALSE(built.Empty());
    EXPECT_EQ(installed.Rgb, built.Rgb);
    const MenuRect& b = NewGameRect;
    EXPECT_GT(installed.CountBright(b.Left, b.Top, b.Left + b.Width, b.Top + b.Height), 500)
        << "the New game button's text";
}

TEST_F(Installed, AGameFolderOrAnEmptyDataFolderIsTakenAsGiven) {
    // A game folder without button pictures: its menu shows white quads, which the demo's never does.
    const std::string world = CopyOfDemoWorld("buttonless");
    ASSERT_EQ(Shell("rm -f " + Quote(world) + "/Res/Menu/*.jpg"), 0);
    const Picture own = Menu(world, "own_menu");
    ASSERT_FALSE(own.Empty());
    const MenuRect& b = NewGameRect;
    EXPECT_EQ(own.CountBright(b.Left, b.Top, b.Left + b.Width, b.Top + b.Height, 250), b.Width * b.Height)
        << "New game is a white quad";

    // --data naming a folder without a game is refused as it always was.
    const std::string empty = TempFile("no_game");
    ASSERT_EQ(Shell("mkdir -p " + Quote(empty)), 0);
    std::string output;
    EXPECT_EQ(Run(empty, "drask --no-dialogs --frames 5 --data " + Quote(empty), output), 1);
    EXPECT_NE(output.find("textures.drasktex"), std::string::npos) << output;
}

TEST_F(Installed, TheCheckerAcceptsTheInstalledWorldAndEveryPageAndEntryReads) {
    std::string output;
    EXPECT_EQ(Run(TempFile(""), "drask-check " + Quote(*Prefix + "/share/drask/demo"), output), 0) << output;
    EXPECT_NE(output.find("0 error(s), 0 warning(s)"), std::string::npos) << output;
    for (const char* program : {"drask", "drask-check", "drask-mkworld", "drask-import"}) {
        const std::string page = *Prefix + "/share/man/man1/" + program + ".1.gz";
        const std::string text = TempFile(std::string(program) + ".man"), warnings = text + ".err";
        EXPECT_EQ(Shell("MANWIDTH=80 man --warnings -l " + Quote(page) + " > " + Quote(text) + " 2> " +
                        Quote(warnings)),
                  0);
        const std::string rendered = ReadText(text);
        EXPECT_NE(rendered.find("NAME"), std::string::npos) << program << ": " << rendered;
        EXPECT_NE(rendered.find("sage: " + std::string(program) + " "), std::string::npos)
            << program << ": the options from its help text: " << rendered;
        EXPECT_EQ(ReadText(warnings), "") << program << ": the formatter's complaints";
    }
    EXPECT_EQ(
        Shell("desktop-file-validate " + Quote(*Prefix + "/share/applications/org.drask.drask.desktop")), 0);
    EXPECT_EQ(Shell("appstreamcli validate --no-net " +
                    Quote(*Prefix + "/share/metainfo/org.drask.drask.metainfo.xml") + " > /dev/null"),
              0);
}

TEST_F(Installed, EditModeNeverSavesIntoTheInstalledWorld) {
    // Writable here (the test owns the prefix), as a package's world is for root: only knowing it
    // is the installed world stops the save. E, a crate moved a step (Ctrl+Right), Ctrl+S.
    const std::string map = *Prefix + "/share/drask/demo/Sys/Saves/Map1.draskmap";
    const std::string original = ReadText(map);
    ASSERT_FALSE(original.empty());
    const std::string script = TempFile("installed_edit.script"), empty = TempFile("edit_here");
    std::ofstream(script)
        << NewGameScript()
        << "10 keydown e\n11 keyup e\n20 mousemove 580 316\n30 buttondown left\n"
           "31 buttonup left\n40 keydown 17\n41 keydown right\n42 keyup right\n43 keyup 17\n"
           "50 keydown 17\n51 keydown s\n52 keyup s\n53 keyup 17\n";
    ASSERT_EQ(Shell("mkdir -p " + Quote(empty)), 0);
    std::string output;
    EXPECT_EQ(
        Run(empty, "drask --no-dialogs --fixed-frame-time 16 --frames 60 --script " + Quote(script), output),
        0)
        << output;
    EXPECT_NE(output.find("Not saved: this game folder is an installed or read-only world"),
              std::string::npos)
        << output;
    EXPECT_EQ(ReadText(map), original);
}

} // namespace
