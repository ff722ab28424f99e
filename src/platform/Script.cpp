// The automation script: timed input events that enter through the same queue as real input.
#include "platform/Script.h"

#include "common/DataError.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace Platform {
namespace {

// Turns script text into input events sorted by frame, and turns an event back into its line.
// ParseScript cuts each line into words, chooses the event by the second word and gives the
// arguments to small parsers that return false on a bad token. Events gather in a local list, so a
// single bad line rejects the whole script and leaves the caller's list alone. FormatScriptEvent
// tests the record, then the pad action, then the message, the three kinds of event the parser
// fills in. Both directions share the pad name tables, whose order gives the control numbers.
bool ParseNumber(const std::string& token, long min, long max, long& value) {
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && ptr == end && value >= min && value <= max;
}

// A key is a virtual-key number (0..255), a letter or digit, or one of a few names.
bool ParseKey(std::string token, long& vk) {
    // Numbers are tried first, so "65" and "a" both give key 65. "7" becomes the character code
    // 55, while "07" stays code 7.
    if (ParseNumber(token, 0, 255, vk)) {
        // A single digit is the digit key, not code 0..9.
        if (token.size() == 1) vk = token[0];
        return true;
    }
    // The virtual-key code of a letter is its ASCII capital, so "a" and "A" name the same key.
    if (token.size() == 1 && std::isalpha(static_cast<unsigned char>(token[0]))) {
        vk = std::toupper(static_cast<unsigned char>(token[0]));
        return true;
    }
    // Names match in any case: "Escape" and "ESCAPE" are both found in the lower-case table.
    std::transform(token.begin(), token.end(), token.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    static const struct {
        const char* Name;
        long Code;
    } Names[] = {{"shift", VkShift}, {"escape", VkEscape}, {"space", VkSpace},
                 {"end", VkEnd},     {"left", VkLeft},     {"up", VkUp},
                 {"right", VkRight}, {"down", VkDown},     {"return", VkReturn}};
    for (const auto& name : Names)
        if (token == name.Name) {
            vk = name.Code;
            return true;
        }
    return false;
}

// An unknown name returns false and leaves `id` unchanged.
bool ParseButton(const std::string& token, bool down, std::uint32_t& id) {
    if (token == "left")
        id = down ? MsgLButtonDown : MsgLButtonUp;
    else if (token == "right")
        id = down ? MsgRButtonDown : MsgRButtonUp;
    else if (token == "middle")
        id = down ? MsgMButtonDown : MsgMButtonUp;
    else
        return false;
    return true;
}

// Pad controls by the names the controller databases use for them.
const char* const PadButtonNames[PadButtonCount] = {"a",
                                                    "b",
                                                    "x",
                                                    "y",
                                                    "back",
                                                    "guide",
                                                    "start",
                                                    "leftstick",
                                                    "rightstick",
                                                    "leftshoulder",
                                                    "rightshoulder",
                                                    "dpup",
                                                    "dpdown",
                                                    "dpleft",
                                                    "dpright"};
// ParseScript compares the index found here with PadLeftTrigger and PadRightTrigger, so the order
// must follow those numbers.
const char* const PadAxisNames[PadAxisCount] = {"leftx",  "lefty",       "rightx",
                                                "righty", "lefttrigger", "righttrigger"};

// The table's length comes from its type. The match is exact, case included, and `index` keeps its
// value when nothing matches.
template <std::size_t N> bool FindName(const char* const (&names)[N], const std::string& token, int& index) {
    for (std::size_t i = 0; i < N; ++i)
        if (token == names[i]) {
            index = static_cast<int>(i);
            return true;
        }
    return false;
}

// An optional last pad number; true when absent (pad 0) or valid.
bool ParsePadNumber(const std::vector<std::string>& tokens, std::size_t at, int& pad) {
    if (tokens.size() <= at) return true;
    long number = 0;
    // The number must be the last word: anything after it makes the count differ from `at` + 1 and
    // fails the line.
    if (tokens.size() != at + 1 || !ParseNumber(tokens[at], 0, MaxScriptPads - 1, number)) return false;
    pad = static_cast<int>(number);
    return true;
}

// A tilt from -1 to 1 (a trigger from 0 to 1), as the axis's whole-number value.
bool ParseTilt(const std::string& token, bool trigger, int& value) {
    double tilt = 0;
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, tilt);
    // The range test is written as a negation so that "nan", which from_chars accepts, fails it:
    // every comparison with NaN is false.
    if (ec != std::errc() || ptr != end || !(tilt >= (trigger ? 0.0 : -1.0) && tilt <= 1.0)) return false;
    // A tilt of 1 becomes PadAxisMax and -1 its negative; values between are rounded to the
    // nearest whole number.
    value = static_cast<int>(std::lround(tilt * PadAxisMax));
    return true;
}

// A recorded number: finite, in the text std::from_chars reads for its type.
template <typename T> bool ParseRecordedNumber(const std::string& token, T& value) {
    // from_chars also reads "inf" and "nan", hence the isfinite test. Comparing `ptr` with `end`
    // rejects trailing characters, as in "1.5x".
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// The shortest text that reads back as exactly `value`.
template <typename T> std::string ShortestText(T value) {
    // The shortest text of a double takes at most 24 characters, so the buffer has room to spare.
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string KeyText(std::uintptr_t vk) {
    // Undoes ParseKey: 65 is written "A", 55 is written "7", and 7 is written "07", which has two
    // characters and so is read as a number.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
    // A lone digit names the digit key, so the codes below 10 take a leading zero.
    return (vk < 10 ? "0" : "") + std::to_string(vk & 0xFF);
}

// Pad 0 is left out, as ParsePadNumber takes a missing number for it.
std::string PadNumberText(int pad) {
    return pad == 0 ? std::string() : " " + std::to_string(pad);
}

} // namespace

// On failure `error` names the file, line and cause, and `events` is untouched. A text without
// events succeeds and gives an empty list.
bool ParseScript(const std::string& text, const std::string& fileName, std::vector<ScriptEvent>& events,
                 std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    std::vector<ScriptEvent> parsed;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // getline removes only the line feed, so a file with CR LF line ends leaves the carriage
        // return behind, and it would show up in the error excerpt.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A comment may follow an event on its line. It is cut before the words are split, so the
        // error excerpt lacks it too.
        const auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;)
            tokens.push_back(word);
        // Blank and comment lines make no event, but they were counted above, so reported line
        // numbers match the file.
        if (tokens.empty()) continue;

        // Returns false so that a bad line can be reported and left in a single return statement.
        auto fail = [&](const std::string& what) {
            // The line as a visible text: a stray control byte must not break the message up.
            error = fileName + ":" + std::to_string(lineNumber) + ": " + what + " in \"" +
                    EscapedExcerpt(line) + "\"";
            return false;
        };
        ScriptEvent event;
        long frame = 0;
        // Frames count from 1, as the queue looks for events of the presented count plus one. The
        // upper bound fits both a 32-bit long and the event's unsigned field.
        if (!ParseNumber(tokens[0], 1, 0x7FFFFFFF, frame)) return fail("expected a frame number from 1");
        event.Frame = static_cast<std::uint32_t>(frame);
        if (tokens.size() < 2) return fail("expected an event after the frame");
        const std::string& name = tokens[1];
        // The number of words after the event's name. Each branch tests it before it reads
        // tokens[2] or beyond, so the order of those conditions matters.
        const std::size_t args = tokens.size() - 2;
        if (name == "keydown" || name == "keyup") {
            long vk = 0;
            if (args != 1 || !ParseKey(tokens[2], vk)) return fail("expected one key code");
            event.Message.Id = name == "keydown" ? MsgKeyDown : MsgKeyUp;
            event.Message.WordParam = static_cast<std::uintptr_t>(vk);
        } else if (name == "mousemove") {
            long x = 0, y = 0;
            // Negative positions are allowed: they put the pointer left of the window or above it.
            if (args != 2 || !ParseNumber(tokens[2], -32768, 65535, x) ||
                !ParseNumber(tokens[3], -32768, 65535, y))
                return fail("expected mousemove X Y in client pixels");
            event.Message.Id = MsgMouseMove;
            // The message's packed position is not filled in here: the queue computes it from the
            // pointer once the frame comes, through the screen mapping of that moment.
            event.MovesPointer = true;
            event.X = static_cast<int>(x);
            event.Y = static_cast<int>(y);
        } else if (name == "buttondown" || name == "buttonup") {
            if (args != 1 || !ParseButton(tokens[2], name == "buttondown", event.Message.Id))
                return fail("expected left, right or middle");
        } else if (name == "wheel") {
            long notches = 0;
            if (args != 1 || !ParseNumber(tokens[2], -100, 100, notches) || notches == 0)
                return fail(
                    "expected wheel NOTCHES, from -100 to 100 and not 0 (away from the user positive)");
            event.Message.Id = MsgMouseWheel;
            // Going through 32 bits keeps the sign in the low half: -1 is stored as 4294967295
            // even where the parameter has 64 bits, and FormatScriptEvent casts it back.
            event.Message.WordParam = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(notches));
        } else if (name == "padconnect" || name == "paddisconnect") {
            event.Pad.Action = name == "padconnect" ? ScriptPadAction::Connect : ScriptPadAction::Disconnect;
            if (!ParsePadNumber(tokens, 2, event.Pad.Pad))
                return fail("expected an optional pad number from 0 to " + std::to_string(MaxScriptPads - 1));
        } else if (name == "paddown" || name == "padup") {
            // A press and a release are the same action, told apart by the value 1 or 0; the
            // control is the name's place in the table.
            event.Pad.Action = ScriptPadAction::Button;
            event.Pad.Value = name == "paddown" ? 1 : 0;
            if (args < 1 || !FindName(PadButtonNames, tokens[2], event.Pad.Control) ||
                !ParsePadNumber(tokens, 3, event.Pad.Pad))
                return fail("expected a pad button (a, b, x, y, back, guide, start, leftstick, rightstick, "
                            "leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright) and an optional pad "
                            "number");
        } else if (name == "padaxis") {
            event.Pad.Action = ScriptPadAction::Axis;
            bool trigger = false;
            // The axis must be known before its value is read, because a trigger takes 0 to 1 and
            // a stick -1 to 1: "-0.5" is good for leftx and an error for lefttrigger.
            if (args >= 1 && FindName(PadAxisNames, tokens[2], event.Pad.Control))
                trigger = event.Pad.Control == PadLeftTrigger || event.Pad.Control == PadRightTrigger;
            else
                return fail("expected a pad axis (leftx, lefty, rightx, righty, lefttrigger, righttrigger)");
            if (args < 2 || !ParseTilt(tokens[3], trigger, event.Pad.Value) ||
                !ParsePadNumber(tokens, 4, event.Pad.Pad))
                return fail(trigger ? "expected a pull from 0 to 1 and an optional pad number"
                                    : "expected a tilt from -1 to 1 and an optional pad number");
        } else if (name == "frametime") {
            long ms = 0;
            if (args != 1 || !ParseNumber(tokens[2], 0, MaxScriptFrameTime, ms))
                return fail("expected frametime MS, whole milliseconds from 0 to " +
                            std::to_string(MaxScriptFrameTime));
            // A record carries no message: the queue passes over it, and ScriptFrameTime looks it
            // up by its frame.
            event.Record = ScriptRecord::FrameTime;
            event.FrameTimeMs = static_cast<std::uint32_t>(ms);
        } else if (name == "look") {
            // Fractions are kept, since the travel is measured in screen pixels and a scaled
            // window gives parts of one.
            if (args != 2 || !ParseRecordedNumber(tokens[2], event.LookX) ||
                !ParseRecordedNumber(tokens[3], event.LookY))
                return fail("expected look DX DY, the pointer's travel from the centre in screen pixels");
            event.Record = ScriptRecord::Look;
        } else if (name == "check") {
            if (args != 5) return fail("expected check X Y Z YAW PITCH");
            // The five values go into Viewer in the order they are written, which
            // FormatScriptEvent repeats.
            for (std::size_t i = 0; i < 5; ++i)
                if (!ParseRecordedNumber(tokens[2 + i], event.Viewer[i]))
                    return fail("expected check X Y Z YAW PITCH, each a finite number");
            event.Record = ScriptRecord::Check;
        } else if (name == "close") {
            if (args != 0) return fail("close takes no arguments");
            event.Message.Id = MsgClose;
        } else {
            return fail("unknown event \"" + EscapedExcerpt(name, 40) + "\"");
        }
        parsed.push_back(event);
    }
    // The queue walks the events forward and ScriptFrameTime searches them by halves, so both need
    // them ordered by frame. The sort is stable to keep the file's order within a frame: a keydown
    // and keyup both at frame 10 must not change places.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.Frame < b.Frame; });
    events = std::move(parsed);
    return true;
}

// Writes one line without a line end, in the form ParseScript reads.
std::string FormatScriptEvent(const ScriptEvent& event) {
    std::string line = std::to_string(event.Frame) + " ";
    // The record is tested first because a recorded event leaves its pad action and message
    // unused.
    switch (event.Record) {
    case ScriptRecord::FrameTime:
        return line + "frametime " + std::to_string(event.FrameTimeMs);
    case ScriptRecord::Look:
        return line + "look " + ShortestText(event.LookX) + " " + ShortestText(event.LookY);
    case ScriptRecord::Check:
        line += "check";
        // Each value stays a float here, so its text is the shortest for that type: 0.1f is
        // written "0.1", not with the digits of its double value.
        for (float value : event.Viewer)
            line += " " + ShortestText(value);
        return line;
    case ScriptRecord::None:
        break;
    }
    const ScriptPadEvent& pad = event.Pad;
    switch (pad.Action) {
    case ScriptPadAction::Connect:
        return line + "padconnect" + PadNumberText(pad.Pad);
    case ScriptPadAction::Disconnect:
        return line + "paddisconnect" + PadNumberText(pad.Pad);
    case ScriptPadAction::Button:
        // The remainder brings a control number past the end of the table back into it.
        return line + (pad.Value ? "paddown " : "padup ") + PadButtonNames[pad.Control % PadButtonCount] +
               PadNumberText(pad.Pad);
    case ScriptPadAction::Axis:
        // Dividing undoes ParseTilt's scaling, and its rounding gives the same whole number when
        // the line is read again.
        return line + "padaxis " + PadAxisNames[pad.Control % PadAxisCount] + " " +
               ShortestText(static_cast<double>(pad.Value) / PadAxisMax) + PadNumberText(pad.Pad);
    case ScriptPadAction::None:
        break;
    }
    const WindowMessage& m = event.Message;
    switch (m.Id) {
    case MsgKeyDown:
        return line + "keydown " + KeyText(m.WordParam);
    case MsgKeyUp:
        return line + "keyup " + KeyText(m.WordParam);
    // Written from the event's own X and Y, in window pixels as the script gave them, and not from
    // the message's parameters.
    case MsgMouseMove:
        return line + "mousemove " + std::to_string(event.X) + " " + std::to_string(event.Y);
    case MsgLButtonDown:
        return line + "buttondown left";
    case MsgLButtonUp:
        return line + "buttonup left";
    case MsgRButtonDown:
        return line + "buttondown right";
    case MsgRButtonUp:
        return line + "buttonup right";
    case MsgMButtonDown:
        return line + "buttondown middle";
    case MsgMButtonUp:
        return line + "buttonup middle";
    case MsgMouseWheel:
        // The way back from the parser's cast: 4294967295 becomes -1 again.
        return line + "wheel " +
               std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(m.WordParam)));
    case MsgClose:
        return line + "close";
    default:
        return line + "# a message no script event makes";
    }
}

} // namespace Platform
