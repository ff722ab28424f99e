// The automation script: timed input events that enter through the same queue as real input.
#include "platform/Platform.h"

#include "common/DataError.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace Platform {
namespace {

bool ParseNumber(const std::string& token, long min, long max, long& value) {
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && ptr == end && value >= min && value <= max;
}

// A key is a virtual-key number (0..255), a letter or digit, or one of a few names.
bool ParseKey(std::string token, long& vk) {
    if (ParseNumber(token, 0, 255, vk)) {
        // A single digit is the digit key, not code 0..9.
        if (token.size() == 1) vk = token[0];
        return true;
    }
    if (token.size() == 1 && std::isalpha(static_cast<unsigned char>(token[0]))) {
        vk = std::toupper(static_cast<unsigned char>(token[0]));
        return true;
    }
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
const char* const PadAxisNames[PadAxisCount] = {"leftx",  "lefty",       "rightx",
                                                "righty", "lefttrigger", "righttrigger"};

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
    if (tokens.size() != at + 1 || !ParseNumber(tokens[at], 0, MaxScriptPads - 1, number)) return false;
    pad = static_cast<int>(number);
    return true;
}

// A tilt from -1 to 1 (a trigger from 0 to 1), as the axis's whole-number value.
bool ParseTilt(const std::string& token, bool trigger, int& value) {
    double tilt = 0;
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, tilt);
    if (ec != std::errc() || ptr != end || !(tilt >= (trigger ? 0.0 : -1.0) && tilt <= 1.0)) return false;
    value = static_cast<int>(std::lround(tilt * PadAxisMax));
    return true;
}

} // namespace

bool ParseScript(const std::string& text, const std::string& fileName, std::vector<ScriptEvent>& events,
                 std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    std::vector<ScriptEvent> parsed;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;)
            tokens.push_back(word);
        if (tokens.empty()) continue;

        auto fail = [&](const std::string& what) {
            // The line as a visible text: a stray control byte must not break the message up.
            error = fileName + ":" + std::to_string(lineNumber) + ": " + what + " in \"" +
                    EscapeControlBytes(line) + "\"";
            return false;
        };
        ScriptEvent event;
        long frame = 0;
        if (!ParseNumber(tokens[0], 1, 0x7FFFFFFF, frame)) return fail("expected a frame number from 1");
        event.Frame = static_cast<std::uint32_t>(frame);
        if (tokens.size() < 2) return fail("expected an event after the frame");
        const std::string& name = tokens[1];
        const std::size_t args = tokens.size() - 2;
        if (name == "keydown" || name == "keyup") {
            long vk = 0;
            if (args != 1 || !ParseKey(tokens[2], vk)) return fail("expected one key code");
            event.Message.Id = name == "keydown" ? MsgKeyDown : MsgKeyUp;
            event.Message.WordParam = static_cast<std::uintptr_t>(vk);
        } else if (name == "mousemove") {
            long x = 0, y = 0;
            if (args != 2 || !ParseNumber(tokens[2], -32768, 65535, x) ||
                !ParseNumber(tokens[3], -32768, 65535, y))
                return fail("expected mousemove X Y in client pixels");
            event.Message.Id = MsgMouseMove;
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
            event.Message.WordParam = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(notches));
        } else if (name == "padconnect" || name == "paddisconnect") {
            event.Pad.Action = name == "padconnect" ? ScriptPadAction::Connect : ScriptPadAction::Disconnect;
            if (!ParsePadNumber(tokens, 2, event.Pad.Pad))
                return fail("expected an optional pad number from 0 to " + std::to_string(MaxScriptPads - 1));
        } else if (name == "paddown" || name == "padup") {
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
            if (args >= 1 && FindName(PadAxisNames, tokens[2], event.Pad.Control))
                trigger = event.Pad.Control == PadLeftTrigger || event.Pad.Control == PadRightTrigger;
            else
                return fail("expected a pad axis (leftx, lefty, rightx, righty, lefttrigger, righttrigger)");
            if (args < 2 || !ParseTilt(tokens[3], trigger, event.Pad.Value) ||
                !ParsePadNumber(tokens, 4, event.Pad.Pad))
                return fail(trigger ? "expected a pull from 0 to 1 and an optional pad number"
                                    : "expected a tilt from -1 to 1 and an optional pad number");
        } else if (name == "close") {
            if (args != 0) return fail("close takes no arguments");
            event.Message.Id = MsgClose;
        } else {
            return fail("unknown event \"" + EscapeControlBytes(name) + "\"");
        }
        parsed.push_back(event);
    }
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.Frame < b.Frame; });
    events = std::move(parsed);
    return true;
}

} // namespace Platform
