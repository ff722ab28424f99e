// Windows-1251 text and Windows-made paths on a case-sensitive UTF-8 file system.
#include "common/Files.h"
#include "common/Cp1251.h"
#include "common/DataText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(Cp1251, RoundTripsCyrillic) {
    const std::string cp1251 = "\xCA\xE0\xF0\xF2\xE0 \xB8\xA8"; // "Карта ёЁ"
    EXPECT_EQ(Cp1251ToUtf8(cp1251), "Карта ёЁ");
    EXPECT_EQ(Utf8ToCp1251("Карта ёЁ"), cp1251);
    EXPECT_EQ(Cp1251ToUtf8("plain ascii"), "plain ascii");
}

TEST(Cp1251, UnmappableTextIsMarkedNotLost) {
    EXPECT_EQ(Cp1251ToUtf8("a\x98z"), "a\xEF\xBF\xBDz") << "0x98 has no character in Windows-1251";
    EXPECT_EQ(Utf8ToCp1251("a日z"), "a?z");
    EXPECT_EQ(Utf8ToCp1251("a\xFFz"), "a?z") << "broken UTF-8";
}

class ResolvePathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Root = fs::temp_directory_path() / ("drask-paths-" + std::to_string(::getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root / "Sys" / "Текстуры");
        std::ofstream(Root / "Sys" / "Текстуры" / "Стена.BMP") << "x";
        Previous = fs::current_path();
        fs::current_path(Root);
    }
    void TearDown() override {
        fs::current_path(Previous);
        fs::remove_all(Root);
    }
    fs::path Root, Previous;
};

TEST_F(ResolvePathTest, BackslashCyrillicMismatchedCase) {
    // "sys\ТЕКСТУРЫ\стена.bmp" in Windows-1251, every component in the wrong case.
    const std::string dataPath = "sys\\\xD2\xC5\xCA\xD1\xD2\xD3\xD0\xDB\\\xF1\xF2\xE5\xED\xE0.bmp";
    const std::string resolved = ResolvePath(dataPath);
    EXPECT_EQ(resolved, "Sys/Текстуры/Стена.BMP");
    EXPECT_TRUE(FileExists(resolved));
    std::string bytes, reason;
    ASSERT_TRUE(ReadFileBytes(resolved, bytes, reason)) << reason;
    EXPECT_EQ(bytes, "x");
}

TEST_F(ResolvePathTest, ExactAndMissingPaths) {
    EXPECT_EQ(ResolvePath("Sys\\\xD2\xE5\xEA\xF1\xF2\xF3\xF0\xFB"), "Sys/Текстуры") << "exact: no lookup";
    EXPECT_EQ(ResolvePath(".\\SYS\\.\\\xF2\xE5\xEA\xF1\xF2\xF3\xF0\xFB"), "./Sys/./Текстуры");
    EXPECT_EQ(ResolvePath("Sys\\Missing\\a.bmp"), "Sys/Missing/a.bmp") << "unresolved: converted as given";
    EXPECT_FALSE(FileExists(ResolvePath("Sys\\Missing\\a.bmp")));
    EXPECT_FALSE(FileExists("Sys")) << "a folder is not a file";
    EXPECT_EQ(ResolvePath((Root / "SYS").string()), (Root / "Sys").string()) << "absolute paths";
    std::string bytes, reason;
    EXPECT_FALSE(ReadFileBytes("Sys", bytes, reason));
    EXPECT_FALSE(reason.empty());
}

TEST_F(ResolvePathTest, DataFileOpensThroughResolution) {
    std::ofstream(Root / "Sys" / "list.drasktex") << "1\r\nwall.bmp1\r\n";
    DataFile file = DataFile::Open("SYS\\LIST.DRASKTEX");
    EXPECT_EQ(file.FileName(), "Sys/list.drasktex");
    EXPECT_EQ(file.ReadLine(), "1");
    EXPECT_EQ(file.ReadLine(), "wall.bmp1");
}

} // namespace
