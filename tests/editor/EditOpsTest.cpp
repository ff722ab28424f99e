// The map as the editor keeps and saves it: untouched lines byte for byte in every style of file,
// changed and new lines in the file's own style, numbers that read back exactly, and undo back
// to the very bytes that were loaded, with steps that keep only what they replaced and a history
// held to its limit.
#include "editor/EditOps.h"
#include "common/DataText.h"
#include "editor/Editor.h"
#include "map/SceneFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {
// Splits on LF and leaves the line end, with a CR before it, on its line, so the parts joined give
// the text back. Text that ends in LF yields no empty last item, and empty text yields no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lf = text.find('\n', at);
        // A last line without LF runs to the end of the text. Adding 1 to npos would wrap to 0 and
        // set `at` back to the start, so the loop would not end.
        const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Goes from the text through DataFile and ParseMap to a TMapData, so a check on a saved map looks
// at what a reader gets from the bytes and not at the TMapContent they were written from.
TMapData Reread(const std::string& text) {
    DataFile file(text, "Map1.draskmap");
    return ParseMap(file);
}

// The start point, the count, four placements and a tail. Placement i stands on item i + 2 of
// Lines(). Placement 2 carries extra words after its nine numbers, and the tail lies beyond the
// count, so both show whether text that the numbers do not cover survives.
const std::string DemoMap = "0 1 64 \n"
                            "4\n"
                            "crate 20 0 -10 0 0 0 0 0 0 \n"
                            "pillar -52 0 -20 0 0 0 0 0 0 \n"
                            "floor_stone -64 0 -64 1.5 0 0 0 0 2 trailing words\n"
                            "pillar 44 0 -20 0 0 0 0 0 0 \n"
                            "lines after the placements are kept\n";

TEST(MapText, AnUntouchedMapIsWrittenBackByteForByte) {
    // Spellings such as 1e3, 5. and 007 come back only if the line's text is kept, since writing
    // the parsed value anew would give other characters. The rest vary the line ends: CR LF, a
    // missing last end, a count of 0 or 000, and a CR that stands inside a line.
    for (const std::string& text :
         {DemoMap, std::string("1,5 0 2,25 \r\n1\r\ncrate 1,5 0 -0,5 0 0 0 0 0 0 \r\n"),
          std::string("0 0 0 \n2\nbox 1 2 3 4 5 6 7 8 9 \nbox 1e3 .5 5. +3 007 -0 0 0 0 "),
          std::string("0 0 0 \r\n0\r\n"), std::string("0 0 0 \n0"), std::string("0 0 0 \n000\nextra\r\n"),
          std::string("0 0 0 \n1\nbox\r 1 2 3 4 5 6 7 8 9 \n")}) {
        SCOPED_TRACE(text);
        // The map and its content are passed to FormatMapText separately, so a later content can
        // be written with the same parsed map. Here the content is the one just loaded.
        const TMapText map = ParseMapText(text, "Map1.draskmap");
        EXPECT_EQ(FormatMapText(map, map.Content), text);
    }
}

TEST(MapText, BrokenMapsGiveTheReadersError) {
    EXPECT_THROW(ParseMapText("0 x 0 \n0\n", "Map1.draskmap"), DataError);
    // The count promises two placements and the text holds one.
    EXPECT_THROW(ParseMapText("0 0 0 \n2\ncrate 1 2 3 0 0 0 0 0 0 \n", "Map1.draskmap"), DataError);
    try {
        ParseMapText("0 0 0 \n1\ncrate 1 2 z 0 0 0 0 0 0 \n", "Map1.draskmap");
        FAIL();
    } catch (const DataError& e) {
        // The error names the line counted from 1: start point, count, then the placement with the
        // z, hence 3.
        EXPECT_NE(std::string(e.what()).find("Map1.draskmap:3"), std::string::npos) << e.what();
    }
}

TEST(MapText, MoveDeleteAddChangeExactlyTheirLinesAndUndoRestoresTheBytes) {
    const TMapText map = ParseMapText(DemoMap, "Map1.draskmap");
    TEditHistory history;
    history.Reset(map.Content);
    EXPECT_FALSE(history.Unsaved());
    // A selection holds indices into the content it is passed with, so each call here counts from
    // what the change before it left.
    history.Change(MoveSelection(history.Current, {0}, MakeVector(8, 0, 0), map.Separator));
    // Index 1 is the first pillar. Once it is gone the floor_stone moves from index 2 to 1, and
    // the crate added next becomes index 3.
    history.Change(DeleteSelection(history.Current, {1}));
    history.Change(AddPlacement(history.Current, "crate", MakeVector(16, 0, 8), map.Separator, map.NewEol));
    EXPECT_TRUE(history.Unsaved());
    const std::string saved = FormatMapText(map, history.Current);
    const std::vector<std::string> before = Lines(DemoMap), after = Lines(saved);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], "4\n") << "one deleted, one added";
    EXPECT_EQ(after[2], "crate 28 0 -10 0 0 0 0 0 0 \n");
    EXPECT_EQ(after[3], before[4]) << "the pillar's line is gone; the next follows unchanged";
    EXPECT_EQ(after[4], before[5]);
    // The new placement follows the last old one and stays ahead of the tail. After the tail it
    // would lie beyond the count and not be read as a placement.
    EXPECT_EQ(after[5], "crate 16 0 8 0 0 0 0 0 0 \n");
    EXPECT_EQ(after[6], before[6]);
    // The moved crate reads 20 + 8 = 28, and the added one is the last of 4 - 1 + 1 = 4.
    const TMapData reread = Reread(saved);
    ASSERT_EQ(reread.Placements.size(), 4u);
    EXPECT_EQ(reread.Placements[0].Offset.x, 28);
    EXPECT_EQ(reread.PlacementNames[3], "crate");

    // Three changes make three steps, so the fourth undo has nothing left and must return false.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(history.Undo());
    EXPECT_FALSE(history.Undo());
    EXPECT_FALSE(history.Unsaved());
    EXPECT_EQ(FormatMapText(map, history.Current), DemoMap);
    // One redo brings back the move alone. The delete and the add are still waiting to be redone
    // when the next change comes, which gives that change something to drop.
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(Lines(FormatMapText(map, history.Current))[2], "crate 28 0 -10 0 0 0 0 0 0 \n");
    // A new change after an undo drops what was undone.
    history.Change(SetStartPoint(history.Current, MakeVector(1, 2, 3), map.Separator));
    EXPECT_FALSE(history.Redo());
    EXPECT_EQ(Lines(FormatMapText(map, history.Current))[0], "1 2 3 \n");
}

TEST(MapText, CommasAndCrLfAreKeptInChangedAndNewLines) {
    const std::string text =
        "0,5 1 64 \r\n2\r\ncrate 20,25 0 -10 1,5 0 0 0 0 0 \r\npillar 1 2 3 0 0 0 0 0 0 \r\n";
    const TMapText map = ParseMapText(text, "Map1.draskmap");
    EXPECT_EQ(map.Separator, ',');
    EXPECT_EQ(map.NewEol, "\r\n");
    // 20,25 + 0,5 = 20,75. The rotation 1,5 on the same line is not part of the move and has to
    // come through as it was written.
    TMapContent c = MoveSelection(map.Content, {0}, MakeVector(0.5f, 0, 0), map.Separator);
    TSelection copies;
    // Two placements stand before the call, so the copy gets index 2, reported through `copies`.
    // Its z is 3 - 0,25 = 2,75 while the original keeps 3.
    c = DuplicateSelection(c, {1}, MakeVector(0, 0, -0.25f), map.Separator, map.NewEol, copies);
    EXPECT_EQ(copies, TSelection{2});
    c = SetStartPoint(c, MakeVector(-1.5f, 0, 2), map.Separator);
    const std::vector<std::string> lines = Lines(FormatMapText(map, c));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "-1,5 0 2 \r\n");
    EXPECT_EQ(lines[1], "3\r\n");
    EXPECT_EQ(lines[2], "crate 20,75 0 -10 1,5 0 0 0 0 0 \r\n") << "the reserved values as they were";
    EXPECT_EQ(lines[3], "pillar 1 2 3 0 0 0 0 0 0 \r\n");
    EXPECT_EQ(lines[4], "pillar 1 2 2,75 0 0 0 0 0 0 \r\n");
    // 2.75 has an exact binary form, so plain equality holds if the comma was read as the decimal
    // mark.
    EXPECT_EQ(Reread(FormatMapText(map, c)).Placements[2].Offset.z, 2.75f);
}

TEST(MapText, ALastLineWithoutItsEndGetsOneWhenLinesFollow) {
    // The single placement ends the file without LF. A line added straight behind it would run
    // into it, so the old line gains an end, and the new one is written with its own.
    const TMapText map = ParseMapText("0 0 0 \n1\ncrate 1 2 3 0 0 0 0 0 0 ", "m");
    const TMapContent c = AddPlacement(map.Content, "box", MakeVector(0, 0, 0), map.Separator, map.NewEol);
    EXPECT_EQ(FormatMapText(map, c), "0 0 0 \n2\ncrate 1 2 3 0 0 0 0 0 0 \nbox 0 0 0 0 0 0 0 0 0 \n");
}

TEST(ShortestNumber, ReadsBackToTheSameSingle) {
    struct Case {
        float Value;
        char Separator;
        const char* Text;
    };
    // The text itself matters here: a negative zero keeps its sign, and 3.0000002 is the next
    // single after 3, so one digit fewer would read back as 3.
    for (const Case& c : {Case{8, '.', "8"}, Case{-0.5f, ',', "-0,5"}, Case{0.1f, '.', "0.1"},
                          Case{20.25f, ',', "20,25"}, Case{1e20f, '.', "1e+20"}, Case{-0.0f, '.', "-0"},
                          Case{16777216.0f, '.', "16777216"}, Case{3.0000002f, '.', "3.0000002"}})
        EXPECT_EQ(ShortestNumber(c.Value, c.Separator), c.Text);
    // Values without an exact decimal or with extreme exponents. 64.000008 is the next single
    // after 64 and tells whether enough digits are written.
    const float values[] = {0.3f,
                            1.0f / 3,
                            123456.789f,
                            -7.5e-8f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            64.000008f};
    for (float v : values)
        for (char sep : {'.', ','}) {
            float back = 0;
            // ParseFloat is not told the separator, so it has to take both. The assertion stops
            // here on a failed parse, before `back` is compared.
            ASSERT_TRUE(ParseFloat(ShortestNumber(v, sep), back)) << ShortestNumber(v, sep);
            // Compared exactly, not within a tolerance: a number off by its last bit would shift a
            // placement a little with each save and load.
            EXPECT_EQ(back, v) << ShortestNumber(v, sep);
        }
}

// Each step of a sequence, what it touched, and what its undo touched: the scene is brought up to
// date from exactly these, so a wrong index re-derives the wrong quads.
struct StepCase {
    const char* Name;
    // Builds the step from the content as it stands at that moment, with the map's separator and
    // line end, so one case serves maps of different styles.
    std::function<TEditStep(const TMapContent&, char, const std::string&)> Make;
    // Moved and Added are indices in the content after the step, Removed in the content before it.
    // Duplicating two of four placements therefore adds {4, 5}, and deleting 1 and 3 removes {1,
    // 3}.
    std::vector<std::size_t> Moved, Added, Removed;
    // Set when the start point changes. It is no placement, so it appears in none of the index
    // lists.
    bool Start;
};

struct SequenceCase {
    const char* Name;
    // Applied in order to one history, so the indices of a later step depend on the placements the
    // earlier ones left.
    std::vector<StepCase> Steps;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const SequenceCase& c, std::ostream* out) {
    *out << c.Name;
}

TEditStep Move(const TMapContent& c, TSelection s, TVector3 d, char sep) {
    return MoveStep(c, s, d, sep);
}

// Index 3 is the last placement, which in the second styled map has no line end, so the move must
// rewrite such a line too.
const StepCase MoveTwo{"move 0 and 3",
                       [](const TMapContent& c, char sep, const std::string&) {
                           return Move(c, {0, 3}, MakeVector(8, 0, -0.5f), sep);
                       },
                       {0, 3},
                       {},
                       {},
                       false};
// The copies go behind the four placements, as 4 and 5. In the second styled map the old last line
// has to gain an end for this, and the undo has to take it away again.
const StepCase DuplicateTwo{"duplicate 1 and 2",
                            [](const TMapContent& c, char sep, const std::string& eol) {
                                TSelection copies;
                                return DuplicateStep(c, {1, 2}, MakeVector(0, 0, 16), sep, eol, copies);
                            },
                            {},
                            {4, 5},
                            {},
                            false};
// Both indices count in the content before the delete. Removing 1 first and then 3 without
// allowing for the shift would miss the intended placement.
const StepCase DeleteTwo{"delete 1 and 3",
                         [](const TMapContent& c, char, const std::string&) {
                             return DeleteStep(c, {1, 3});
                         },
                         {},
                         {},
                         {1, 3},
                         false};
// The missing line end is true of the second styled map. In the first, the same step takes out a
// complete line just ahead of the tail.
const StepCase DeleteLast{"delete the last, which has no line end",
                          [](const TMapContent& c, char, const std::string&) { return DeleteStep(c, {3}); },
                          {},
                          {},
                          {3},
                          false};
// The expected index 4 holds for a content of four placements.
const StepCase AddOne{"add a crate",
                      [](const TMapContent& c, char sep, const std::string& eol) {
                          return AddStep(c, "crate", MakeVector(1.25f, 0, 3), sep, eol);
                      },
                      {},
                      {4},
                      {},
                      false};
const StepCase StartHere{"start point",
                         [](const TMapContent& c, char sep, const std::string&) {
                             return StartStep(c, MakeVector(-3, 2.5f, 7), sep);
                         },
                         {},
                         {},
                         {},
                         true};

// Maps in the styles a file may have: LF with a tail, CR LF with commas and no last line end.
const char* const StyledMaps[] = {
    "0 1 64 \n4\ncrate 20 0 -10 0 0 0 0 0 0 \npillar -52 0 -20 0 0 0 0 0 0 \n"
    "floor_stone -64 0 -64 1.5 0 0 0 0 2 trailing words\npillar 44 0 -20 0 0 0 0 0 0 \n"
    "lines after the placements are kept\n",
    "0,5 1 64 \r\n4\r\ncrate 20,25 0 -10 1,5 0 0 0 0 0 \r\npillar 1 2 3 0 0 0 0 0 0 \r\n"
    "box 1e3 .5 5. +3 007 -0 0 0 0 \r\npillar 4 5 6 0 0 0 0 0 0 ",
};

class UndoRoundTrip : public testing::TestWithParam<SequenceCase> {};

// Every step undone gives back the text before it byte for byte, down to the file as read, and
// every step redone the text after it.
TEST_P(UndoRoundTrip, UndoAndRedoGiveBackEveryTextByteForByte) {
    const SequenceCase& c = GetParam();
    // Both maps hold four placements, so the expected indices fit either one.
    for (const char* original : StyledMaps) {
        SCOPED_TRACE(original);
        const TMapText map = ParseMapText(original, "Map1.draskmap");
        TEditHistory history;
        history.Reset(map.Content);
        // texts[i] is the map after i steps, and texts[0] is the map as loaded. The undo and redo
        // loops below look their expected text up by this rule.
        std::vector<std::string> texts{FormatMapText(map, history.Current)};
        ASSERT_EQ(texts[0], original);
        for (const StepCase& step : c.Steps) {
            SCOPED_TRACE(step.Name);
            // The step is made from history.Current before Change replaces it, so its indices and
            // old lines match the state it is applied to.
            const TEditTouched touched =
                history.Change(step.Make(history.Current, map.Separator, map.NewEol));
            EXPECT_EQ(touched.Moved, step.Moved);
            EXPECT_EQ(touched.Added, step.Added);
            EXPECT_EQ(touched.Removed, step.Removed);
            EXPECT_EQ(touched.Start, step.Start);
            texts.push_back(FormatMapText(map, history.Current));
            // A step that left the text alone would let the undo checks below pass without proving
            // anything.
            EXPECT_NE(texts.back(), texts[texts.size() - 2]) << "each step changes the text";
            EXPECT_TRUE(history.Unsaved());
        }
        // The index is tested before it is lowered, so the body runs from the last step down to 0
        // and the unsigned value is not used after it wraps.
        for (std::size_t i = c.Steps.size(); i-- > 0;) {
            TEditTouched touched;
            ASSERT_TRUE(history.Undo(&touched));
            EXPECT_EQ(FormatMapText(map, history.Current), texts[i]) << "undoing " << c.Steps[i].Name;
            // The undo touches what the step touched, added and removed the other way round.
            EXPECT_EQ(touched.Added, c.Steps[i].Removed) << c.Steps[i].Name;
            EXPECT_EQ(touched.Removed, c.Steps[i].Added) << c.Steps[i].Name;
            EXPECT_EQ(touched.Start, c.Steps[i].Start) << c.Steps[i].Name;
        }
        EXPECT_FALSE(history.Undo());
        EXPECT_FALSE(history.Unsaved());
        // Compares the content itself as well, since two contents could differ in a parsed value
        // and still be written as the same text.
        EXPECT_TRUE(history.Current == map.Content);
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            ASSERT_TRUE(history.Redo());
            EXPECT_EQ(FormatMapText(map, history.Current), texts[i + 1]) << "redoing " << c.Steps[i].Name;
        }
        EXPECT_FALSE(history.Redo());
        // The redo has to rebuild what an undo needs, so going back once more checks the steps it
        // left behind.
        while (history.Undo()) {}
        EXPECT_EQ(FormatMapText(map, history.Current), original) << "a second round trip";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, UndoRoundTrip,
    testing::Values(SequenceCase{"move", {MoveTwo}}, SequenceCase{"duplicate", {DuplicateTwo}},
                    SequenceCase{"delete", {DeleteTwo}}, SequenceCase{"delete last", {DeleteLast}},
                    SequenceCase{"add", {AddOne}}, SequenceCase{"start", {StartHere}},
                    SequenceCase{"mixed",
                                 {MoveTwo,
                                  DuplicateTwo,
                                  {"move a copy and an original",
                                   [](const TMapContent& c, char sep, const std::string&) {
                                       // After the duplicate there are six placements, and 5 is
                                       // the copy of 2, so this moves an original together with
                                       // its own copy.
                                       return Move(c, {2, 5}, MakeVector(0, 1, 0), sep);
                                   },
                                   {2, 5},
                                   {},
                                   {},
                                   false},
                                  {"delete an original and a copy",
                                   [](const TMapContent& c, char, const std::string&) {
                                       // Placement 4 is the copy of 1. Taking out 0 and 4 leaves
                                       // four of the six, which is why the add further down lands
                                       // on index 4 again.
                                       return DeleteStep(c, {0, 4});
                                   },
                                   {},
                                   {},
                                   {0, 4},
                                   false},
                                  StartHere,
                                  {"add to four",
                                   [](const TMapContent& c, char sep, const std::string& eol) {
                                       return AddStep(c, "crate", MakeVector(1.25f, 0, 3), sep, eol);
                                   },
                                   {},
                                   {4},
                                   {},
                                   false}}}),
    [](const testing::TestParamInfo<SequenceCase>& info) {
        // GoogleTest does not accept spaces in a parameter's name, so "delete last" becomes
        // "delete_last". The names must also stay distinct, or the suite fails to register.
        std::string name = info.param.Name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

// A whole content put in place (a recovery) shares the placements alike at both ends, and its
// lines moved in place are reported where they stand after placements came and went.
TEST(EditHistory, AWholeContentKeepsOnlyWhatDiffersAndReportsIndicesAfter) {
    const TMapText map = ParseMapText(StyledMaps[0], "Map1.draskmap");
    // These functions return a new content and leave the history out of it, so `next` reaches
    // Change below as a whole, with no account of how it came about.
    TMapContent next = MoveSelection(map.Content, {0, 3}, MakeVector(8, 0, 0), map.Separator);
    TSelection copies;
    next = DuplicateSelection(next, {2}, MakeVector(0, 0, 8), map.Separator, map.NewEol, copies);
    // The copy goes between the first and the second placement (a pillar the copy is not like).
    std::rotate(next.Placements.begin() + 1, next.Placements.end() - 1, next.Placements.end());
    TEditHistory history;
    history.Reset(map.Content);
    // Given a content and not a step, Change has to work out the difference by itself.
    const TEditTouched touched = history.Change(next);
    EXPECT_TRUE(history.Current == next);
    EXPECT_EQ(touched.Added, (std::vector<std::size_t>{1}));
    EXPECT_TRUE(touched.Removed.empty());
    // The copy at index 1 pushes the placements behind it up by one, so the moved pillar, once 3,
    // is reported as 4. Its undo below takes the copy away and reports 3.
    EXPECT_EQ(touched.Moved, (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(history.Undone.back().Lines.size(), 2u) << "the two moved lines, not the whole map";
    EXPECT_TRUE(history.Undone.back().In.empty());
    TEditTouched undone;
    ASSERT_TRUE(history.Undo(&undone));
    EXPECT_EQ(FormatMapText(map, history.Current), StyledMaps[0]);
    EXPECT_EQ(undone.Removed, (std::vector<std::size_t>{1}));
    EXPECT_EQ(undone.Moved, (std::vector<std::size_t>{0, 3}));
    // The undo has already brought back the loaded content, so there is no difference to record.
    // The one step made is on the redo side, and Undone stays empty.
    EXPECT_TRUE(history.Change(map.Content).Empty()) << "the same content is no step";
    EXPECT_EQ(history.Undone.size(), 0u);
}

// The limit drops the oldest steps: what is left undoes to the state after the dropped ones, and
// the notice is due once.
TEST(EditHistory, TheLimitDropsTheOldestStepsAndSaysSoOnce) {
    const TMapText map = ParseMapText(StyledMaps[0], "Map1.draskmap");
    TEditHistory history;
    history.Reset(map.Content);
    std::vector<std::string> texts{FormatMapText(map, history.Current)};
    history.Change(MoveStep(history.Current, {0}, MakeVector(1, 0, 0), map.Separator));
    // The history holds one step here, so Bytes() gives the size of one such move, which the limit
    // is then measured in.
    const std::size_t step = history.Bytes();
    ASSERT_GT(step, 0u);
    texts.push_back(FormatMapText(map, history.Current));
    // Room for three such steps (a step's line may grow by a byte or two as the numbers grow).
    history.Limit = 3 * step + step / 2;
    for (int i = 2; i <= 10; ++i) {
        history.Change(MoveStep(history.Current, {0}, MakeVector(1, 0, 0), map.Separator));
        texts.push_back(FormatMapText(map, history.Current));
        EXPECT_LE(history.Bytes(), history.Limit) << "after change " << i;
        // Three steps fit into three and a half, so the fourth change is the first to push one
        // out.
        if (i == 4) {
            EXPECT_EQ(history.DroppedSteps, 1u);
            EXPECT_TRUE(history.TakeLimitNotice());
        }
        // Also runs at change 4, just after the notice was taken, so taking it must clear it. The
        // drops at changes 5 to 10 must not raise it again.
        EXPECT_FALSE(history.TakeLimitNotice()) << "once, at change " << i;
    }
    ASSERT_EQ(history.Undone.size(), 3u);
    // Ten changes less the three kept. Undoing those three therefore ends at texts[7], and redoing
    // them at texts[10].
    EXPECT_EQ(history.DroppedSteps, 7u);
    while (history.Undo()) {}
    EXPECT_EQ(FormatMapText(map, history.Current), texts[7]);
    EXPECT_TRUE(history.Unsaved()) << "the load's state is out of reach";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(history.Redo());
    EXPECT_EQ(FormatMapText(map, history.Current), texts[10]);
    history.Reset(history.Current);
    // Three steps still stand on the undo side before the Reset, so it has to clear them along
    // with the count of dropped ones.
    EXPECT_EQ(history.Bytes(), 0u);
    EXPECT_EQ(history.DroppedSteps, 0u);
}

// A change larger than the whole limit is still undoable: it stays, alone.
TEST(EditHistory, AStepLargerThanTheLimitIsKeptAlone) {
    const TMapText map = ParseMapText(StyledMaps[1], "Map1.draskmap");
    TEditHistory history;
    history.Reset(map.Content);
    // With no room at all, any step is over the limit, and what remains is the rule that the
    // newest one stays.
    history.Limit = 0;
    history.Change(DeleteStep(history.Current, {0, 1, 2, 3}));
    ASSERT_EQ(history.Undone.size(), 1u);
    EXPECT_GT(history.Bytes(), history.Limit);
    EXPECT_FALSE(history.TakeLimitNotice()) << "nothing was dropped";
    const std::string emptied = FormatMapText(map, history.Current);
    // The add becomes the newest step and pushes the delete out. One undo then leads to the
    // emptied map, and the four placements can no longer be brought back.
    history.Change(AddStep(history.Current, "crate", MakeVector(0, 0, 0), map.Separator, map.NewEol));
    ASSERT_EQ(history.Undone.size(), 1u);
    EXPECT_TRUE(history.TakeLimitNotice());
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(FormatMapText(map, history.Current), emptied);
    EXPECT_FALSE(history.Undo());
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(history.Current.Placements.size(), 1u);
}

// Unsaved follows the content, not the way there: undo back to the save, or a move there and
// back, reads as saved; a state before the save does not.
TEST(EditHistory, UndoingBackToTheSaveReadsAsSaved) {
    const TMapText map = ParseMapText(StyledMaps[0], "Map1.draskmap");
    TEditHistory history;
    history.Reset(map.Content);
    // Shifts placement 2 by x from where it stands. It starts at -64, so the first move puts it at
    // -56, which is the position that gets saved.
    const auto move = [&](float x) {
        history.Change(MoveStep(history.Current, {2}, MakeVector(x, 0, 0), map.Separator));
    };
    move(8);
    // From here Unsaved compares with this content and no longer with the loaded one.
    history.MarkSaved();
    EXPECT_FALSE(history.Unsaved());
    move(8);
    history.Change(AddStep(history.Current, "crate", MakeVector(0, 0, 0), map.Separator, map.NewEol));
    EXPECT_TRUE(history.Unsaved());
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(history.Unsaved());
    ASSERT_TRUE(history.Undo());
    EXPECT_FALSE(history.Unsaved()) << "back at the save";
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(history.Unsaved()) << "before the save: the file holds the move";
    ASSERT_TRUE(history.Redo());
    EXPECT_FALSE(history.Unsaved());
    // Back at -64, the loaded position, which counts as unsaved because the save holds -56. The
    // next move returns there by two further steps, and no undo is involved.
    move(-8);
    EXPECT_TRUE(history.Unsaved());
    move(8);
    EXPECT_FALSE(history.Unsaved()) << "moved there and back";
}

// Through edit mode's own keys: the notice comes once, with the change that first dropped a step.
TEST(EditHistory, EditModeSaysOnceThatTheOldestStepsWereDropped) {
    // The editor's state is shared by the whole process, so it is cleared before and after.
    // Otherwise this map and its history would carry over into another test.
    ResetEditor();
    EditorState& e = Editor();
    // The fields are filled by hand in place of loading a game: map, history, the ready flag and a
    // selection of the one placement.
    e.Map = ParseMapText("0 20 0 \n1\nfloor 0 0 0 0 0 0 0 0 0 \n", "Map1.draskmap");
    e.History.Reset(e.Map.Content);
    e.Ready = true;
    e.Selection = {0};
    // A limit of 0 keeps just the newest step, so the second move is the first to drop one and
    // carries the notice. The third drops one too but says nothing.
    SetUndoMegabytes(0);
    const EditView view;
    EXPECT_EQ(EditAct(EditAction::MoveRight, view).Text, "Moved floor at 8 0 0");
    EXPECT_EQ(
        EditAct(EditAction::MoveRight, view).Text,
        "Moved floor at 16 0 0; undo history is full: the oldest steps were dropped (undo_megabytes = 0)");
    EXPECT_EQ(EditAct(EditAction::MoveRight, view).Text, "Moved floor at 24 0 0");
    EXPECT_EQ(EditAct(EditAction::Undo, view).Text, "Undone");
    EXPECT_EQ(EditAct(EditAction::Undo, view).Text, "Nothing to undo");
    // The moves went 8, 16, 24 and one undo was left, so the floor stands at 16.
    EXPECT_EQ(e.History.Current.Placements[0].Offset.x, 16);
    SetUndoMegabytes(64);
    // A megabyte is counted as 1,000,000 bytes here, not 1,048,576.
    EXPECT_EQ(e.History.Limit, 64000000u);
    ResetEditor();
}

TEST(EditOps, NamesAMapCannotHoldAreRefused) {
    // The answer is the reason for refusing, so an empty string means the name can be used.
    EXPECT_EQ(UnplaceableReason("crate"), "");
    // Spaces separate the fields of a placement's line, so the name would end at "old" and "crate"
    // would stand where the first number belongs.
    EXPECT_NE(UnplaceableReason("old crate").find("space"), std::string::npos);
    EXPECT_NE(UnplaceableReason(""), "");
}
} // namespace
