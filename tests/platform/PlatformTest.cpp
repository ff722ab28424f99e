// Key translation and the automation script parser: pure, no window.
#include "platform/KeyMap.h"
#include "platform/Messages.h"
#include "platform/Pads.h"
#include "platform/Script.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "platform/WindowPlacement.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Checks the platform layer's pure functions by feeding them fixed input: key codes and names,
// extension lookup, the script parser and writer, the suppressed message box and window placement.
// Most tests walk a table of cases and label failures with the case. Script text goes through
// ParseScript into a list of events, and the recording test sends events back through
// FormatScriptEvent and parses them again to show that nothing is lost. Malformed scripts are
// judged by the start of the error text. The message box test changes the process-wide dialog
// setting, while the others work on values passed in.
TEST(KeyMap, PhysicalKeysMapToTheEngineCodes) {
    const struct {
        SDL_Scancode Scancode;
        int Expected;
    } cases[] = {
        {SDL_SCANCODE_W, 87},      {SDL_SCANCODE_A, 65},      {SDL_SCANCODE_S, 83},
        {SDL_SCANCODE_D, 68},      {SDL_SCANCODE_Z, 90},      {SDL_SCANCODE_0, 48},
        {SDL_SCANCODE_1, 49},      {SDL_SCANCODE_9, 57},      {SDL_SCANCODE_LSHIFT, 16},
        {SDL_SCANCODE_RSHIFT, 16}, {SDL_SCANCODE_ESCAPE, 27}, {SDL_SCANCODE_SPACE, 32},
        {SDL_SCANCODE_END, 35},    {SDL_SCANCODE_LEFT, 37},   {SDL_SCANCODE_UP, 38},
        {SDL_SCANCODE_RIGHT, 39},  {SDL_SCANCODE_DOWN, 40},   {SDL_SCANCODE_F1, 112},
        {SDL_SCANCODE_F12, 123},   {SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_LCTRL, 17},
        {SDL_SCANCODE_KP_0, 96},   {SDL_SCANCODE_KP_9, 105},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::VirtualKeyFromScancode(c.Scancode), c.Expected)
            << SDL_GetScancodeName(c.Scancode);
}

// Each key goes through the scancode table first, so both Alt keys must reach a system code. F9 is
// the near miss: its code is 120, one below F10's 121.
TEST(KeyMap, AltAndF10AreSystemKeys) {
    EXPECT_TRUE(Platform::IsSystemKey(Platform::VirtualKeyFromScancode(SDL_SCANCODE_LALT)));
    EXPECT_TRUE(Platform::IsSystemKey(Platform::VirtualKeyFromScancode(SDL_SCANCODE_RALT)));
    EXPECT_TRUE(Platform::IsSystemKey(Platform::VirtualKeyFromScancode(SDL_SCANCODE_F10)));
    EXPECT_FALSE(Platform::IsSystemKey(Platform::VirtualKeyFromScancode(SDL_SCANCODE_F9)));
    EXPECT_FALSE(Platform::IsSystemKey(Platform::VirtualKeyFromScancode(SDL_SCANCODE_W)));
}

// The settings file's key names are the window system's: each code the engine has a name for reads
// back as itself, whichever of its physical keys gave the name.
TEST(KeyMap, KeyNamesReadBackAsTheirCodes) {
    using namespace Platform;
    int named = 0;
    // Code 0 is left out because VirtualKeyFromName returns it to mean that no key has the name.
    for (int vk = 1; vk < 256; ++vk) {
        const std::string name = KeyName(static_cast<std::uint8_t>(vk));
        // An empty name marks a code without a key name; such codes have nothing to read back.
        if (name.empty()) continue;
        ++named;
        EXPECT_EQ(VirtualKeyFromName(name), vk) << name;
    }
    // Without this floor the loop would also pass if KeyName returned an empty string for every
    // code.
    EXPECT_GT(named, 90) << "letters, digits, F1..F24, the keypad, arrows and punctuation";
    // Lookup ignores case, and the left and right names both fold into the one code for the pair.
    // Unknown and empty names give 0.
    const struct {
        const char* Name;
        int Expected; // 0: no key
    } cases[] = {
        {"W", 'W'},
        {"w", 'W'},
        {"Up", VkUp},
        {"Shift", VkShift},
        {"shift", VkShift},
        {"Left Shift", VkShift},
        {"Right Shift", VkShift},
        {"Keypad 8", VkNumpad0 + 8},
        {"Left Ctrl", VkControl},
        {"Return", VkReturn},
        {"Nonsense", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFromName(c.Name), c.Expected) << '"' << c.Name << '"';
    EXPECT_EQ(KeyName('W'), "W");
    EXPECT_EQ(KeyName(VkNumpad0 + 8), "Keypad 8");
    EXPECT_EQ(KeyName(VkShift), "Shift") << "the engine's one Shift, not either key's name";
}

TEST(GLExtensions, OnlyWholeWordsOfTheStringCount) {
    // The three names sit at the start, in the middle and at the end of the list, so a match has
    // to accept either end of the string as a word boundary as well as a space.
    const char* list = "GL_EXT_foo_bar GL_ARB_vertex_buffer_object GL_EXT_texture_filter_anisotropic";
    EXPECT_TRUE(Platform::HasGLExtension(list, "GL_EXT_foo_bar"));
    EXPECT_TRUE(Platform::HasGLExtension(list, "GL_ARB_vertex_buffer_object"));
    EXPECT_TRUE(Platform::HasGLExtension(list, "GL_EXT_texture_filter_anisotropic"));
    // A plain substring search would find this and the next two inside longer names, so a hit only
    // counts when the whole word matches.
    EXPECT_FALSE(Platform::HasGLExtension(list, "GL_EXT_foo"));        // a prefix of another name
    EXPECT_FALSE(Platform::HasGLExtension(list, "bar"));               // a suffix of another name
    EXPECT_FALSE(Platform::HasGLExtension(list, "GL_ARB_vertex"));     // inside the list
    EXPECT_FALSE(Platform::HasGLExtension(nullptr, "GL_EXT_foo_bar")); // no context, no string
}

TEST(Script, ParsesEventsInFrameOrder) {
    // Frame 5 is written before frame 2 on purpose, so the parser has to sort. The text also mixes
    // in a comment line, a trailing comment, a blank line and a CRLF ending, none of which may
    // yield or spoil an event.
    const std::string text = "# walk forward\n"
                             "5 keydown W\n"
                             "2 mousemove 410 -3   # a comment after an event\n"
                             "\n"
                             "5 keyup 87\r\n"
                             "7 buttondown right\n"
                             "8 buttonup middle\n"
                             "9 keydown shift\n"
                             "9 keydown 1\n"
                             "10 close\n"
                             "11 wheel -2\n";
    std::vector<Platform::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(Platform::ParseScript(text, "walk.txt", events, error)) << error;
    // Eleven lines, less the comment and the blank one, leave nine events.
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[0].Frame, 2u);
    EXPECT_EQ(events[0].Message.Id, Platform::MsgMouseMove);
    EXPECT_TRUE(events[0].MovesPointer);
    EXPECT_EQ(events[0].X, 410);
    EXPECT_EQ(events[0].Y, -3);
    EXPECT_EQ(events[1].Message.Id, Platform::MsgKeyDown); // same frame keeps file order
    EXPECT_EQ(events[1].Message.WordParam, 87u);
    EXPECT_EQ(events[2].Message.Id, Platform::MsgKeyUp);
    // The script said 87 here and W for the key press; a number and a name lead to the same code.
    EXPECT_EQ(events[2].Message.WordParam, 87u);
    EXPECT_EQ(events[3].Message.Id, Platform::MsgRButtonDown);
    EXPECT_EQ(events[4].Message.Id, Platform::MsgMButtonUp);
    EXPECT_EQ(events[5].Message.WordParam, 16u);
    // A lone digit names the digit key, so "keydown 1" gives the code of '1', which is 49, and not
    // key code 1.
    EXPECT_EQ(events[6].Message.WordParam, static_cast<std::uintptr_t>('1'));
    EXPECT_EQ(events[7].Message.Id, Platform::MsgClose);
    EXPECT_EQ(events[8].Message.Id, Platform::MsgMouseWheel);
    // The signed notch count travels in an unsigned field. Cutting it to 32 bits before making it
    // signed turns 4294967294 back into -2, whatever the upper half of a 64-bit field holds.
    EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(events[8].Message.WordParam)), -2);
}

TEST(Script, MalformedLinesNameTheLine) {
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"1 keydown W\n0 keydown W\n", "s.txt:2: expected a frame number from 1"},
        {"x keydown W\n", "s.txt:1: expected a frame number from 1"},
        {"3\n", "s.txt:1: expected an event after the frame"},
        {"3 keydown\n", "s.txt:1: expected one key code"},
        {"3 keydown 256\n", "s.txt:1: expected one key code"},
        {"3 keydown notakey\n", "s.txt:1: expected one key code"},
        {"\n\n3 mousemove 1\n", "s.txt:3: expected mousemove X Y"},
        {"3 mousemove 1 y\n", "s.txt:1: expected mousemove X Y"},
        {"3 buttondown fourth\n", "s.txt:1: expected left, right or middle"},
        {"3 close now\n", "s.txt:1: close takes no arguments"},
        {"3 wheel\n", "s.txt:1: expected wheel NOTCHES"},
        {"3 wheel 0\n", "s.txt:1: expected wheel NOTCHES"},
        {"3 wheel 101\n", "s.txt:1: expected wheel NOTCHES"},
        {"3 jump\n", "s.txt:1: unknown event \"jump\""},
        // Control bytes are shown as escapes, so the message stays one visible line.
        {"3 ju\x1bmp\t\x01\n", "s.txt:1: unknown event \"ju\\x1Bmp\" in \"3 ju\\x1Bmp\\x09\\x01\""},
    };
    for (const auto& c : cases) {
        std::vector<Platform::ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(Platform::ParseScript(c.Text, "s.txt", events, error)) << c.Text;
        // rfind with position 0 can only match at the start, so this is a prefix test; the message
        // may go on, for instance with the quoted line.
        EXPECT_EQ(error.rfind(c.Expected, 0), 0u) << "got: " << error;
    }
    // A line of ten megabytes is quoted by its start, not echoed whole.
    std::vector<Platform::ScriptEvent> events;
    std::string error;
    // 10 << 20 is 10485760 characters, all in one word that is not a frame or an event.
    EXPECT_FALSE(Platform::ParseScript("3 " + std::string(10 << 20, 'x') + "\n", "s.txt", events, error));
    EXPECT_LT(error.size(), 400u) << error.substr(0, 400);
    // The ellipsis takes three bytes in UTF-8, so with the x before it and the closing quote after
    // it the tail is five bytes.
    EXPECT_EQ(error.substr(error.size() - 5), "x\u2026\"") << error.substr(0, 400);
}

TEST(Script, PadEventsNameTheControlTheTiltAndThePad) {
    using namespace Platform;
    // The pad number comes last and may be left out, which means pad 0. Frames are already in
    // order here, so the expected table follows the text line by line.
    const std::string text = "1 padconnect\n"
                             "2 paddown a\n"
                             "2 padup dpright 3\n"
                             "3 padaxis lefty -0.5\n"
                             "3 padaxis rightx 1 1\n"
                             "4 padaxis righttrigger 0\n"
                             "5 paddisconnect 2\n";
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseScript(text, "pad.txt", events, error)) << error;
    // Value is 1 for a press and 0 for a release. For an axis it is the tilt as a signed 16-bit
    // number: -0.5 becomes -16384 and 1 becomes 32767.
    const struct {
        ScriptPadAction Action;
        int Pad, Control, Value;
    } expected[] = {
        {ScriptPadAction::Connect, 0, 0, 0},           {ScriptPadAction::Button, 0, PadA, 1},
        {ScriptPadAction::Button, 3, PadDpadRight, 0}, {ScriptPadAction::Axis, 0, PadLeftY, -16384},
        {ScriptPadAction::Axis, 1, PadRightX, 32767},  {ScriptPadAction::Axis, 0, PadRightTrigger, 0},
        {ScriptPadAction::Disconnect, 2, 0, 0},
    };
    // The sizes must agree before the loop, because it indexes the expected table by event number.
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].Pad.Action, expected[i].Action) << i;
        EXPECT_EQ(events[i].Pad.Pad, expected[i].Pad) << i;
        EXPECT_EQ(events[i].Pad.Control, expected[i].Control) << i;
        EXPECT_EQ(events[i].Pad.Value, expected[i].Value) << i;
        EXPECT_EQ(events[i].Message.Id, MsgNone) << "a pad event is no window message";
    }

    // Sticks accept -1 to 1 but triggers only 0 to 1, so -0.5 is refused for lefttrigger although
    // it is a valid lefty value above. "nan" is refused too, as it lies in no range.
    const struct {
        const char* Text;
        const char* Expected;
    } bad[] = {
        {"1 padconnect 4\n", "s.txt:1: expected an optional pad number from 0 to 3"},
        {"1 padconnect 0 1\n", "s.txt:1: expected an optional pad number"},
        {"1 paddown\n", "s.txt:1: expected a pad button"},
        {"1 paddown select\n", "s.txt:1: expected a pad button"},
        {"1 paddown a -1\n", "s.txt:1: expected a pad button"},
        {"1 padaxis leftz 0\n", "s.txt:1: expected a pad axis"},
        {"1 padaxis leftx\n", "s.txt:1: expected a tilt from -1 to 1"},
        {"1 padaxis leftx 1.5\n", "s.txt:1: expected a tilt from -1 to 1"},
        {"1 padaxis leftx nan\n", "s.txt:1: expected a tilt from -1 to 1"},
        {"1 padaxis lefttrigger -0.5\n", "s.txt:1: expected a pull from 0 to 1"},
        {"1 padaxis leftx 0 9\n", "s.txt:1: expected a tilt from -1 to 1"},
    };
    for (const auto& c : bad) {
        std::vector<ScriptEvent> none;
        EXPECT_FALSE(ParseScript(c.Text, "s.txt", none, error)) << c.Text;
        // The error string is shared by all these calls, so a failing parse has to replace the old
        // text; a message appended to it would miss the prefix.
        EXPECT_EQ(error.rfind(c.Expected, 0), 0u) << "got: " << error;
    }
}

TEST(Script, RecordingEventsAreWrittenInTextThatReadsBackExactly) {
    using namespace Platform;
    // Each line is read, checked, and written back by the writer as the same text.
    const struct {
        const char* Line;
        ScriptRecord Record;
        std::uint32_t Ms;
        double LookX, LookY;
        float Viewer[5];
    } good[] = {
        {"7 frametime 0", ScriptRecord::FrameTime, 0, 0, 0, {}},
        {"7 frametime 3600000", ScriptRecord::FrameTime, 3600000, 0, 0, {}},
        {"8 look -0.5 1e-07", ScriptRecord::Look, 0, -0.5, 1e-7, {}},
        {"8 look 0.30000000000000004 0", ScriptRecord::Look, 0, 0.1 + 0.2, 0, {}},
        {"9 check 0.1 4 -3.25 359.99997 -82",
         ScriptRecord::Check,
         0,
         0,
         0,
         {0.1f, 4, -3.25f, 359.99997f, -82}},
        {"9 check 1e-45 3.4028235e+38 -0 1 2",
         ScriptRecord::Check,
         0,
         0,
         0,
         {1e-45f, 3.4028235e+38f, -0.0f, 1, 2}},
    };
    for (const auto& c : good) {
        std::vector<ScriptEvent> events;
        std::string error;
        ASSERT_TRUE(ParseScript(c.Line, "rec.txt", events, error)) << error;
        ASSERT_EQ(events.size(), 1u);
        // The same event is used for both checks: its fields against the table, then its text
        // against the line it came from.
        const ScriptEvent& e = events[0];
        EXPECT_EQ(e.Record, c.Record) << c.Line;
        EXPECT_EQ(e.Message.Id, MsgNone) << "no message reaches the window procedure: " << c.Line;
        EXPECT_EQ(e.FrameTimeMs, c.Ms) << c.Line;
        // Compared exactly, without a tolerance: 0.1 + 0.2 is 0.30000000000000004 as a double, and
        // a reader that rounded it to 0.3 would fail.
        EXPECT_EQ(e.LookX, c.LookX) << c.Line;
        EXPECT_EQ(e.LookY, c.LookY) << c.Line;
        // The bytes are compared because == treats -0 and 0 as equal, and the sign has to survive.
        // The limits are covered as well: 1e-45 reads as the smallest positive float and
        // 3.4028235e+38 as the largest.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(std::memcmp(&e.Viewer[i], &c.Viewer[i], sizeof(float)), 0) << c.Line << " value " << i;
        // The writer has to choose the same short form as the table, so 0.1f must come out as 0.1
        // and not with the extra digits of its exact value.
        EXPECT_EQ(FormatScriptEvent(e), c.Line);
    }

    // Values no decimal text of few digits gives: the next float after 0.1, a third, and the
    // input events a recording writes, keys below 10 included (a lone digit is the digit key).
    ScriptEvent check;
    check.Frame = 300;
    check.Record = ScriptRecord::Check;
    check.Viewer[0] = std::nextafter(0.1f, 1.0f);
    check.Viewer[1] = 1.0f / 3;
    ScriptEvent look;
    look.Frame = 2;
    look.Record = ScriptRecord::Look;
    look.LookX = 2.0 / 3;
    ScriptEvent back;
    back.Frame = 3;
    back.Message.Id = MsgKeyDown;
    // Written as a bare 8, this code would read back as the digit key 8, code 56, so the writer
    // has to use some other form.
    back.Message.WordParam = VkBack;
    ScriptEvent axis;
    axis.Frame = 4;
    // The text holds a tilt between -1 and 1, not the raw number, so it needs enough digits for
    // -12345 to come back exactly.
    axis.Pad = ScriptPadEvent{ScriptPadAction::Axis, 2, PadRightY, -12345};
    // One loop serves four kinds of event, so fields that a kind does not use are compared too and
    // must come back with their defaults.
    for (const ScriptEvent& e : {check, look, back, axis}) {
        std::vector<ScriptEvent> again;
        std::string error;
        const std::string line = FormatScriptEvent(e);
        ASSERT_TRUE(ParseScript(line, "rec.txt", again, error)) << error;
        ASSERT_EQ(again.size(), 1u) << line;
        // Compares all five floats bit for bit; for the events that are not checks these are the
        // untouched initial values.
        EXPECT_EQ(std::memcmp(again[0].Viewer, e.Viewer, sizeof e.Viewer), 0) << line;
        EXPECT_EQ(again[0].LookX, e.LookX) << line;
        EXPECT_EQ(again[0].Message.Id, e.Message.Id) << line;
        EXPECT_EQ(again[0].Message.WordParam, e.Message.WordParam) << line;
        EXPECT_EQ(again[0].Pad.Value, e.Pad.Value) << line;
        EXPECT_EQ(again[0].Pad.Pad, e.Pad.Pad) << line;
    }

    // 3600001 is one past the largest frame time, and 1e39 is a valid double but too large for a
    // float, so it counts as not finite. A comma is not accepted as a decimal point.
    const struct {
        const char* Text;
        const char* Expected;
    } bad[] = {
        {"1 frametime\n", "rec.txt:1: expected frametime MS, whole milliseconds from 0 to 3600000"},
        {"1 frametime -1\n", "rec.txt:1: expected frametime MS"},
        {"1 frametime 16.5\n", "rec.txt:1: expected frametime MS"},
        {"1 frametime 3600001\n", "rec.txt:1: expected frametime MS"},
        {"1 frametime 16 17\n", "rec.txt:1: expected frametime MS"},
        {"1 keydown W\n\n2 look 1\n", "rec.txt:3: expected look DX DY"},
        {"2 look nan 0\n", "rec.txt:1: expected look DX DY"},
        {"2 look 0 1,5\n", "rec.txt:1: expected look DX DY"},
        {"2 look 1 2 3\n", "rec.txt:1: expected look DX DY"},
        {"3 check 1 2 3 4\n", "rec.txt:1: expected check X Y Z YAW PITCH in"},
        {"3 check 1 2 3 4 inf\n", "rec.txt:1: expected check X Y Z YAW PITCH, each a finite number"},
        {"3 check 1 2 3 4 1e39\n", "rec.txt:1: expected check X Y Z YAW PITCH, each a finite number"},
        {"3 check 1 2 x 4 5\n", "rec.txt:1: expected check X Y Z YAW PITCH, each a finite number"},
    };
    for (const auto& c : bad) {
        // The list and the error are new for each case, so nothing from an earlier failure can
        // satisfy the check.
        std::vector<ScriptEvent> none;
        std::string error;
        EXPECT_FALSE(ParseScript(c.Text, "rec.txt", none, error)) << c.Text;
        EXPECT_EQ(error.rfind(c.Expected, 0), 0u) << "got: " << error;
    }
}

TEST(MessageBox, AlwaysReachesStandardErrorAndNeverBlocksWhenSuppressed) {
    // Set before the call, so that MessageBox returns without waiting for someone to close a
    // dialog.
    Platform::SetDialogsSuppressed(true);
    testing::internal::CaptureStderr();
    Platform::MessageBox("Unable to create window!", "Error", Platform::Icon::Error);
    // The whole output is compared: title, colon, space, text and one newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Unable to create window!\n");
}

// Desktops as the window system reports them (whole area, usable area) and the settings, to the
// window's place, scale and warning. Under Xvfb SDL sees one display, so this is where several are
// tested.
TEST(WindowPlacement, OpensWhereTheSettingsSayAndFitsTheDisplay) {
    using Platform::DisplayArea;
    using Platform::Rect;
    // Each Rect is x, y, width and height, the whole area first and the usable area second. Here
    // the top 32 rows are taken, which leaves 1080 - 32 = 1048.
    const DisplayArea laptop{Rect{0, 0, 1920, 1080}, Rect{0, 32, 1920, 1048}};
    // Starts where the laptop's 1920 columns end and reaches 400 rows above it, so its top-left
    // has a negative y.
    const DisplayArea big{Rect{1920, -400, 3840, 2160}, Rect{1920, -400, 3840, 2160}};
    const DisplayArea small{Rect{-1024, 0, 1024, 768}, Rect{-1024, 0, 1024, 740}};
    const DisplayArea tiny{Rect{0, 0, 640, 480}, Rect{0, 0, 640, 480}};
    // In the second list the display that holds (0, 0) has index 1, so code that simply took the
    // first entry would be caught.
    const std::vector<DisplayArea> two{laptop, big}, leftOfOrigin{small, laptop};
    // Display -1 means that none was chosen and Scale 0 asks for the largest fitting scale, with 1
    // as the floor. On the 3840 x 2160 display that gives 3, and a request for 16 is lowered to
    // the same 3. OnDisplay is the index of the display the window lands on, or -1 when the list
    // is empty.
    const struct {
        const char* Name;
        std::vector<DisplayArea> Displays;
        int Display, Scale;
        int X, Y, ExpectedScale, OnDisplay;
        const char* Warning;
    } cases[] = {
        {"the defaults: (0, 0), scale 1", two, -1, 1, 0, 0, 1, 0, ""},
        {"auto measures the display at (0, 0), not the first", leftOfOrigin, -1, 0, 0, 0, 1, 1, ""},
        {"auto on the usable area: 1048 rows hold one screen", two, -1, 0, 0, 0, 1, 0, ""},
        {"a display's top-left", two, 1, 1, 1920, -400, 1, 1, ""},
        {"auto on the display named", two, 1, 0, 1920, -400, 3, 1, ""},
        {"a scale that fits stays", two, 1, 3, 1920, -400, 3, 1, ""},
        {"a scale too large is lowered, with a warning", two, 1, 16, 1920, -400, 3, 1,
         "video.scale = 16 does not fit display 1 (3840 x 2160 usable); using 3"},
        {"the first display is measured too", two, 0, 2, 0, 0, 1, 0,
         "video.scale = 2 does not fit display 0 (1920 x 1048 usable); using 1"},
        {"a display left of the origin", leftOfOrigin, 0, 1, -1024, 0, 1, 0, ""},
        {"no such display: the origin, with a warning", two, 2, 1, 0, 0, 1, 0,
         "video.display = 2: there is no such display (2 displays, 0 to 1); the window opens at (0, 0)"},
        {"no such display and a scale too large",
         {laptop},
         5,
         4,
         0,
         0,
         1,
         0,
         "video.display = 5: there is no such display (one display, number 0); the window opens at (0, 0); "
         "video.scale = 4 does not fit display 0 (1920 x 1048 usable); using 1"},
        {"a display smaller than the screen keeps scale 1 silently", {tiny}, -1, 1, 0, 0, 1, 0, ""},
        {"auto on a display smaller than the screen is 1", {tiny}, -1, 0, 0, 0, 1, 0, ""},
        {"no display known: the asked-for scale, auto as 1", {}, -1, 0, 0, 0, 1, -1, ""},
    };
    for (const auto& c : cases) {
        Platform::VideoOptions video;
        video.Display = c.Display;
        video.Scale = c.Scale;
        const Platform::WindowPlacement place = Platform::PlaceWindow(c.Displays, video, 0, 0);
        EXPECT_EQ(place.X, c.X) << c.Name;
        EXPECT_EQ(place.Y, c.Y) << c.Name;
        EXPECT_EQ(place.Scale, c.ExpectedScale) << c.Name;
        EXPECT_EQ(place.Display, c.OnDisplay) << c.Name;
        // An empty text is an expectation as well: scale 1 on a display that is too small, or
        // automatic scaling there, must stay silent. When both settings are wrong, the two
        // warnings are joined by a semicolon, the display's first.
        EXPECT_EQ(place.Warning, c.Warning) << c.Name;
    }
}

} // namespace
