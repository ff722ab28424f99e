// Tokens, number conversion, line reading and the data error's message.
#include "common/DataText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// One row of the table below. The loop takes has_value() as the return ParseInteger must give and
// the content as the number it must store, so {} (refused) and 0 (parsed) stay different outcomes.
struct IntegerCase {
    const char* Text;
    std::optional<std::int32_t> Value; // nullopt: refused
};

// The whole token must be a decimal number that fits 32 bits: 2147483647 is taken, while
// 2147483648, one more, is refused and not wrapped. Leading zeros don't mean octal, so "007" is 7.
// A space or a CR counts as part of the token, so the caller has to cut it off first.
TEST(ParseInteger, TableOfTokens) {
    const IntegerCase cases[] = {
        {"0", 0},
        {"42", 42},
        {"+3", 3},
        {"-0", 0},
        {"-17", -17},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},
        {"", {}},
        {"+", {}},
        {"-", {}},
        {"+-1", {}},
        {"1O", {}},
        {"1e5", {}},
        {"1.0", {}},
        {"1,5", {}},
        {"0x10", {}},
        {" 1", {}},
        {"1 ", {}},
        {"1\r", {}},
        {"inf", {}},
        {"--1", {}},
    };
    for (const auto& c : cases) {
        // No row expects -999, so the value shows whether the parser wrote to it.
        std::int32_t value = -999;
        const bool ok = ParseInteger(c.Text, value);
        EXPECT_EQ(ok, c.Value.has_value()) << '"' << c.Text << '"';
        if (c.Value)
            EXPECT_EQ(value, *c.Value) << '"' << c.Text << '"';
        else
            EXPECT_EQ(value, -999) << "a refused token must leave the value alone";
    }
}

struct FloatCase {
    const char* Text;
    std::optional<float> Value;
};

// A comma and a point both work as the decimal mark, but a token may hold just one of them:
// "2,5e+1" is 2.5 times 10, or 25, and "1,5.2" would be as wrong as "1.5,2". The two ends of the
// range differ: "1e-50" is too small for a float and becomes 0, "1e39" is too large and is
// refused. 16777217 is 2^24 + 1, which a float can't hold, so it rounds to 16777216.
TEST(ParseFloat, TableOfTokens) {
    const FloatCase cases[] = {
        {"0", 0.0f},     {"1.5", 1.5f},
        {"1,5", 1.5f},   {"-2.25", -2.25f},
        {"+3", 3.0f},    {"1e5", 1e5f},
        {"1E-2", 0.01f}, {"2,5e+1", 25.0f},
        {".5", 0.5f},    {"5.", 5.0f},
        {"-,5", -0.5f},  {"1e-50", 0.0f},
        {"0.1", 0.1f},   {"16777217", 16777216.0f},
        {"", {}},        {"1.5.2", {}},
        {"1,5,2", {}},   {"1.5,2", {}},
        {"inf", {}},     {"-inf", {}},
        {"nan", {}},     {"infinity", {}},
        {"0x10", {}},    {"1.5 ", {}},
        {" 1.5", {}},    {"1e", {}},
        {"1e+", {}},     {"e5", {}},
        {".", {}},       {"-", {}},
        {"1e39", {}},    {"1..5", {}},
        {"1 5", {}},     {"1.5f", {}},
    };
    for (const auto& c : cases) {
        float value = -999.0f;
        const bool ok = ParseFloat(c.Text, value);
        EXPECT_EQ(ok, c.Value.has_value()) << '"' << c.Text << '"';
        // The comparison is exact, with no tolerance: "0.1" must give the very float that the
        // literal 0.1f gives.
        if (c.Value)
            EXPECT_EQ(value, *c.Value) << '"' << c.Text << '"';
        else
            EXPECT_EQ(value, -999.0f) << '"' << c.Text << '"';
    }
    // The table can't check this one, because -0 and 0 compare equal; only the sign bit tells them
    // apart.
    float negativeZero = 1.0f;
    ASSERT_TRUE(ParseFloat("-0", negativeZero));
    EXPECT_TRUE(negativeZero == 0.0f && std::signbit(negativeZero));
}

// NextToken changes the line it is given: it returns the text before the first space and removes
// that text and the space. A used-up line gives "" again and again, so the result alone doesn't
// tell an empty token from the end.
TEST(NextToken, CutsAtEachSpace) {
    std::string line = "1 -2,5 abc ";
    EXPECT_EQ(NextToken(line), "1");
    EXPECT_EQ(line, "-2,5 abc ");
    EXPECT_EQ(NextToken(line), "-2,5");
    EXPECT_EQ(NextToken(line), "abc");
    EXPECT_EQ(line, "");
    EXPECT_EQ(NextToken(line), "");
}

// Every space ends a token and runs of spaces are not merged, so "1  2 " gives "1", "" and "2".
TEST(NextToken, EmptyTokensWhereSpacesAreWrong) {
    std::string doubled = "1  2 ";
    EXPECT_EQ(NextToken(doubled), "1");
    EXPECT_EQ(NextToken(doubled), "") << "two spaces in a row";
    EXPECT_EQ(NextToken(doubled), "2");

    std::string leading = " 7 ";
    EXPECT_EQ(NextToken(leading), "");
    EXPECT_EQ(leading, "7 ");

    // With no space left the call returns "" and takes nothing away. A loop that waits for the
    // line to become empty would never finish on "4".
    std::string noFinalSpace = "3 4";
    EXPECT_EQ(NextToken(noFinalSpace), "3");
    EXPECT_EQ(NextToken(noFinalSpace), "") << "the last token lacks its space";
    EXPECT_EQ(noFinalSpace, "4") << "a line without a space stays as it is";

    // A string_view is cut by the same rules, and the unfinished "b" stays in it.
    std::string_view view = "a b";
    EXPECT_EQ(NextToken(view), "a");
    EXPECT_EQ(NextToken(view), "");
    EXPECT_EQ(view, "b");
}

// LF ends a line and takes one CR right before it along, so "a\r\r\nb" keeps the first CR in
// "a\r". An LF at the very end of the text doesn't start another line.
TEST(DataFile, LineEnds) {
    struct Case {
        const char* Name;
        std::string Text;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR belongs to the line", "a\rb\nc\n", {"a\rb", "c"}},
        {"CR before CR LF", "a\r\r\nb", {"a\r", "b"}},
        {"no end on the last line", "a\nb", {"a", "b"}},
        {"empty lines", "\n\r\n\n", {"", "", ""}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        DataFile file(c.Text, "test.txt");
        // PastEnd must still be false after the last line has been read; only a read beyond it
        // sets the flag.
        for (size_t i = 0; i < c.Lines.size(); ++i) {
            EXPECT_EQ(file.ReadLine(), c.Lines[i]) << c.Name << ", line " << i + 1;
            EXPECT_EQ(file.LineNumber(), static_cast<int>(i + 1));
            EXPECT_FALSE(file.PastEnd()) << c.Name;
        }
        EXPECT_EQ(file.ReadLine(), "") << c.Name << ": reading past the end";
        EXPECT_TRUE(file.PastEnd()) << c.Name;
        EXPECT_EQ(file.ReadLine(), "");
        // Reads past the end are counted too: after the two above, a file of two lines stands at 4
        // and an empty one at 2.
        EXPECT_EQ(file.LineNumber(), static_cast<int>(c.Lines.size() + 2));
    }
}

// The error takes its line number from the reads made so far, so a value has to be converted
// before the next line is read, or the message names the wrong line.
TEST(DataFile, ErrorsNameFileLineAndText) {
    DataFile file("2\n1O\n", "Sys/Saves/ObjList.drasklst");
    EXPECT_EQ(file.ToInteger(file.ReadLine()), 2);
    const std::string bad = file.ReadLine();
    try {
        file.ToInteger(bad);
        FAIL() << "no error";
    } catch (const DataError& error) {
        EXPECT_STREQ(error.what(), "Sys/Saves/ObjList.drasklst:2: expected a whole number, found \"1O\"");
        EXPECT_EQ(error.File(), "Sys/Saves/ObjList.drasklst");
        EXPECT_EQ(error.Line(), 2);
        EXPECT_EQ(error.Found(), "1O");
        EXPECT_EQ(error.Expected(), "a whole number");
    }
    try {
        file.ReadLine();
        file.ToFloat(file.ReadLine());
        FAIL() << "no error";
    } catch (const DataError& error) {
        EXPECT_STREQ(error.what(),
                     "Sys/Saves/ObjList.drasklst:4: expected a number, found the end of the file");
    }
}

// The message is UTF-8 with control bytes written as hex, so a stray CR can be seen in it, while
// Found() returns the six bytes unchanged.
TEST(DataError, ShowsControlBytesAndCyrillic) {
    // "стена" in Windows-1251 followed by a lone CR.
    const DataError error("map.draskmap", 7, "\xF1\xF2\xE5\xED\xE0\r", "a number");
    EXPECT_STREQ(error.what(), "map.draskmap:7: expected a number, found \"стена\\x0D\"");
    EXPECT_EQ(error.Found(), "\xF1\xF2\xE5\xED\xE0\r") << "the raw text is kept for callers";
    const std::runtime_error& base = error;
    EXPECT_NE(std::string(base.what()).find("map.draskmap:7"), std::string::npos);
}

TEST(DataFile, OpenMissingFileIsADataError) {
    try {
        DataFile::Open("No\\Such\\file.drasktex");
        FAIL() << "no error";
    } catch (const DataError& error) {
        EXPECT_EQ(error.File(), "No/Such/file.drasktex");
        EXPECT_EQ(error.Line(), 0);
        EXPECT_STREQ(error.what(), "No/Such/file.drasktex: cannot be read (No such file or directory)");
    }
}

} // namespace
