// The options screen's model: pages and rows from the settings table, edits through its parsers.
#include "OptionsModel.h"

#include "SettingsWrite.h"
#include "audio/Mixer.h"
#include "common/DataText.h"
#include "editor/Editor.h"
#include "game/Controls.h"
#include "game/Flow.h"
#include "game/GameLight.h"
#include "game/GameSound.h"
#include "game/Startup.h"
#include "geometry/MeshDrawing.h"
#include "platform/Window.h"
#include "render/GLState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* ResetLabel = "Reset to defaults";
constexpr const char* NextStartNote = "from the next start";

// The pages in the order the screen shows them, each one section of the table. A section the
// list does not name still gets a page of its own, after these.
struct PageTitle {
    // Must match the section name in the settings table exactly, since keys find their page by it;
    // Name is only what the screen shows, as with "audio" shown as "Sound".
    const char* Section;
    const char* Name;
};
constexpr PageTitle PageTitles[] = {{"video", "Video"}, {"mouse", "Mouse"}, {"gamepad", "Gamepad"},
                                    {"audio", "Sound"}, {"keys", "Keys"},   {"editor", "Editor"}};

bool HasKey(const std::vector<KeyChord>& keys, KeyChord key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// "while walking and while flying": where two actions both act.
std::string PlacesText(std::uint8_t places) {
    static const std::pair<std::uint8_t, const char*> Names[] = {{WhileWalking, "while walking"},
                                                                 {WhileFlying, "while flying"},
                                                                 {InTheMenu, "in the menu"},
                                                                 {WhileEditing, "while editing"}};
    std::string text;
    // The order of Names decides the order in the text, and " and " goes only before a name that
    // follows another. No common place gives an empty text.
    for (const auto& [place, name] : Names)
        if (places & place) text += (text.empty() ? "" : " and ") + std::string(name);
    return text;
}

// The actions the player needs a key for to leave or reach the screens at all.
bool KeepsAKey(const ActionInfo& info) {
    // Bind will not take the last key from these actions, and Clear will not empty them. They are
    // matched by name, so renaming one in the action table without changing it here drops that
    // protection.
    const std::string name = info.Name;
    return name == "menu" || name == "options";
}

// Reports no error: text that does not start with a number gives 0. It is meant for what a
// slider's Format returns.
double ParseNumber(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// A step's arithmetic leaves 0.30000000000000004; the bar's values are never finer than this.
double Tidy(double value) {
    // Printing six decimals and reading them back gives the double nearest to the short decimal,
    // so the text made from it stays short too.
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return std::strtod(text, nullptr);
}

// Clamping comes first, so a last step that overshoots lands on the end: with 0 to 10 in steps of
// 4, going up from 8 asks for 12 and gives 10. Both Step and Min must be whole for whole-number
// text, because a Min of 0.5 with a Step of 1 gives 0.5, 1.5 and so on.
std::string SliderText(const SettingKey& key, double value) {
    value = Tidy(std::clamp(value, key.Min, key.Max));
    const bool whole = key.Step == std::floor(key.Step) && key.Min == std::floor(key.Min);
    return whole ? std::to_string(std::llround(value)) : SettingNumberText(value);
}

} // namespace

// Turns "section.key=value" texts into the names NoteFor looks up, each with the same note.
// Repeated names are all kept, in order.
std::vector<SettingOrigin> SettingOrigins(const std::vector<std::string>& assignments,
                                          const std::string& note) {
    std::vector<SettingOrigin> origins;
    for (const std::string& assignment : assignments) {
        const auto equals = assignment.find('=');
        const auto dot = assignment.find('.');
        // The point has to stand before the equals sign, or one inside the value would count:
        // "mouse=1.5" names no section and is skipped.
        if (equals == std::string::npos || dot == std::string::npos || dot > equals) continue;
        // Trimmed and lower-cased because NoteFor compares names exactly: " Video.Scale = 2"
        // becomes "video.scale".
        origins.push_back({AsciiLower(TrimBlanks(assignment.substr(0, dot))) + "." +
                               AsciiLower(TrimBlanks(assignment.substr(dot + 1, equals - dot - 1))),
                           note});
    }
    return origins;
}

// Brings the running engine from one set of settings to the next. Work such as changing the video
// mode or the file watch is done only when its own values differ; plain fields are assigned each
// time.
void ApplyLiveSettings(const Settings& before, const Settings& after) {
    const Settings::VideoSettings &was = before.Video, &now = after.Video;
    if (was.Fullscreen != now.Fullscreen || was.Scale != now.Scale || was.Display != now.Display ||
        was.Vsync != now.Vsync) {
        // One changed value sends all four, because the platform takes them as one set.
        Platform::VideoOptions video;
        video.Scale = now.Scale;
        video.Fullscreen = now.Fullscreen;
        video.Vsync = now.Vsync;
        video.Display = now.Display == DisplayAtOrigin ? Platform::OriginDisplay : now.Display;
        Platform::ApplyVideoOptions(video);
    }
    if (was.FieldOfView != now.FieldOfView) SetFieldOfView(now.FieldOfView);
    MeshDrawing().DrawLess = now.DrawLess;
    if (was.Lightmaps != now.Lightmaps) SetLightmapsWanted(now.Lightmaps, Engine().World);
    Engine().Mouse = after.Mouse;
    Controls().Pad = after.Pad;
    Controls().Keys = after.Keys;
    if (before.Editor.Watch != after.Editor.Watch) SetFileWatch(after.Editor.Watch);
    if (before.Editor.UndoMegabytes != after.Editor.UndoMegabytes)
        SetUndoMegabytes(after.Editor.UndoMegabytes);
    const AudioSettings &heard = before.Audio, &hear = after.Audio;
    if (heard.Volume != hear.Volume || heard.EffectsVolume != hear.EffectsVolume ||
        heard.AmbientVolume != hear.AmbientVolume) {
        // The volumes must be set before the click, or it would sound at the old ones.
        SetVolumes(hear.Volume, hear.EffectsVolume, hear.AmbientVolume);
        // The player hears what the step came to.
        PlayMenuClick();
    }
}

SettingsOptions::SettingsOptions(Settings& settings, std::string file, std::vector<SettingOrigin> origins,
                                 ApplyFunction apply)
    : Current(settings), File(std::move(file)), Origins(std::move(origins)), Apply(std::move(apply)) {
    // The named pages are made first and empty, which fixes their order whatever the order of the
    // settings table. Within a page the keys keep the table's order.
    for (const PageTitle& name : PageTitles)
        Pages.push_back({name.Name, name.Section, {}});
    for (const SettingKey& key : SettingKeys()) {
        auto page =
            std::find_if(Pages.begin(), Pages.end(), [&](const Page& p) { return p.Section == key.Section; });
        if (page == Pages.end()) {
            std::string name = key.Section;
            // A section "network" would get a page named "Network". The cast to unsigned char is
            // needed because toupper is undefined for negative values.
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            Pages.push_back({name, key.Section, {}});
            // push_back may move the pages and leave the old iterator dangling, so it is taken
            // anew.
            page = Pages.end() - 1;
        }
        // Only the address is kept, so the settings table must outlive this object and its entries
        // must not move.
        page->Keys.push_back(&key);
    }
    // A named section the table no longer has would be an empty page.
    Pages.erase(std::remove_if(Pages.begin(), Pages.end(),
                               [](const Page& p) { return p.Section != "keys" && p.Keys.empty(); }),
                Pages.end());
}

int SettingsOptions::PageCount() const {
    return static_cast<int>(Pages.size());
}

std::string SettingsOptions::PageName(int page) const {
    return page >= 0 && page < PageCount() ? Pages[static_cast<std::size_t>(page)].Name : std::string();
}

bool SettingsOptions::IsKeysPage(int page) const {
    return page >= 0 && page < PageCount() && Pages[static_cast<std::size_t>(page)].Section == "keys";
}

// Null for the keys page, whose rows come from ActionTable, and for the reset row, which lies one
// past the last key. Step and SetShare therefore do nothing there.
const SettingKey* SettingsOptions::KeyAt(int page, int row) const {
    if (page < 0 || page >= PageCount() || IsKeysPage(page)) return nullptr;
    const auto& keys = Pages[static_cast<std::size_t>(page)].Keys;
    return row >= 0 && row < static_cast<int>(keys.size()) ? keys[static_cast<std::size_t>(row)] : nullptr;
}

// The row number itself is the index into ActionTable. The reset row, at ActionCount, gives -1
// like a row of another page.
int SettingsOptions::ActionAt(int page, int row) const {
    return IsKeysPage(page) && row >= 0 && row < static_cast<int>(ActionCount) ? row : -1;
}

std::string SettingsOptions::NoteFor(const std::string& key) const {
    // A value changed on this screen no longer comes from where the origin says, so its note goes.
    if (Changed.count(key)) return "";
    // Searched from the back so that the last of several assignments to one setting supplies the
    // note.
    for (auto origin = Origins.rbegin(); origin != Origins.rend(); ++origin)
        if (origin->Key == key) return origin->Note;
    return "";
}

// Builds the rows anew from Current at each call, so they show an edit as soon as it is committed.
// The row order must agree with KeyAt and ActionAt, which turn a row number back into its setting
// or action.
std::vector<OptionRow> SettingsOptions::Rows(int page) const {
    std::vector<OptionRow> rows;
    if (page < 0 || page >= PageCount()) return rows;
    auto join = [](std::string& note, const std::string& more) {
        if (!more.empty()) note += (note.empty() ? "" : "; ") + more;
    };
    if (IsKeysPage(page)) {
        for (const ActionInfo& info : ActionTable) {
            const std::vector<KeyChord>& keys = Current.Keys[info.Id];
            OptionRow row;
            row.Label = info.Name;
            row.Value = KeyListText(keys);
            row.Kind = OptionKind::Keys;
            row.TakesChords = TakesChords(info);
            join(row.Note, NoteFor(std::string("keys.") + info.Name));
            // Every key this row shares with another row acting in a common place.
            for (const KeyChord& key : keys) {
                if ((info.Places & InTheMenu) && key == KeyChord{MenuPressKey, NoModifier}) {
                    row.Collides = true;
                    join(row.Note, ChordName(key) + " presses the highlighted menu button");
                }
                // Sharing a key is a collision only where both actions act: one that acts only
                // while walking and one that acts only while flying may hold the same key. Each
                // partner adds its own part to the note.
                for (const ActionInfo& other : ActionTable)
                    if (other.Id != info.Id && (info.Places & other.Places) &&
                        HasKey(Current.Keys[other.Id], key)) {
                        row.Collides = true;
                        join(row.Note, ChordName(key) + " is also " + other.Name + "'s (" +
                                           PlacesText(info.Places & other.Places) + ")");
                    }
            }
            rows.push_back(row);
        }
    } else {
        for (const SettingKey* key : Pages[static_cast<std::size_t>(page)].Keys) {
            OptionRow row;
            row.Label = key->Name;
            row.Value = key->Format(Current);
            row.Kind = key->Widget == SettingWidget::Toggle   ? OptionKind::Toggle
                       : key->Widget == SettingWidget::Choice ? OptionKind::Choice
                                                              : OptionKind::Slider;
            // The test of Max against Min avoids a division by zero. With a range of 50 to 100, a
            // value of 80 gives (80 - 50) / 50 = 0.6; the clamp holds a value the file put outside
            // the range at the bar's end.
            if (row.Kind == OptionKind::Slider && key->Max > key->Min)
                row.Share = std::clamp((ParseNumber(row.Value) - key->Min) / (key->Max - key->Min), 0.0, 1.0);
            if (key->AtStart) join(row.Note, NextStartNote);
            join(row.Note, NoteFor(std::string(key->Section) + "." + key->Name));
            rows.push_back(row);
        }
    }
    // Added after the others so that their row numbers stay equal to their indices.
    OptionRow reset;
    reset.Label = ResetLabel;
    reset.Kind = OptionKind::Reset;
    rows.push_back(reset);
    return rows;
}

// The way by which SetValue, SetKeys, ResolveCollision and ResetPage change Current. It notes the
// names that differ for Save, then hands the old and new settings to Apply. A setting changed and
// changed back stays in Changed, so Save writes it although its value is the old one again.
void SettingsOptions::Commit(const Settings& changed) {
    // A copy, because Apply needs the old values after Current has been overwritten.
    const Settings before = Current;
    for (const SettingKey& key : SettingKeys())
        if (key.Format(before) != key.Format(changed))
            Changed.insert(std::string(key.Section) + "." + key.Name);
    for (const ActionInfo& info : ActionTable)
        if (before.Keys[info.Id] != changed.Keys[info.Id]) Changed.insert(std::string("keys.") + info.Name);
    Current = changed;
    if (Apply) Apply(before, Current);
}

bool SettingsOptions::SetValue(const SettingKey& key, const std::string& value) {
    // Edited on a copy, so a value the parser refuses leaves Current untouched.
    Settings changed = Current;
    if (!key.Apply(value, changed)) return false;
    Commit(changed);
    return true;
}

bool SettingsOptions::SetKeys(std::size_t action, const std::vector<KeyChord>& keys) {
    // Through the reader's own [keys] path, so a list it would refuse is refused here too.
    Settings changed = Current;
    const std::string warning =
        ApplySetting(std::string("keys.") + ActionTable[action].Name + "=" + KeyListText(keys), changed);
    // Having no warning is not enough: the list read back must equal the one asked for, so what
    // the screen shows is also what the saved text will mean.
    if (!warning.empty() || changed.Keys[ActionTable[action].Id] != keys) return false;
    Commit(changed);
    return true;
}

void SettingsOptions::Step(int page, int row, int direction) {
    const SettingKey* key = KeyAt(page, row);
    if (!key || direction == 0) return;
    const std::string now = key->Format(Current);
    switch (key->Widget) {
    case SettingWidget::Toggle: {
        // Flips within the word pair the setting's own Format uses. Any other text matches nothing
        // and leaves the setting alone.
        static const std::pair<const char*, const char*> Flips[] = {
            {"true", "false"}, {"false", "true"}, {"on", "off"}, {"off", "on"}};
        for (const auto& [from, to] : Flips)
            if (now == from) {
                SetValue(*key, to);
                return;
            }
        return;
    }
    case SettingWidget::Choice: {
        // A choice stops at its ends: stepping past the last scale must not jump back to auto.
        const auto& choices = key->Choices;
        // A current value that is not in the list, such as one written by hand, goes to the first
        // choice in either direction.
        const auto at = std::find(choices.begin(), choices.end(), now);
        long index =
            at == choices.end() ? 0 : static_cast<long>(at - choices.begin()) + (direction > 0 ? 1 : -1);
        if (index < 0 || index >= static_cast<long>(choices.size())) return;
        SetValue(*key, choices[static_cast<std::size_t>(index)]);
        return;
    }
    case SettingWidget::Slider: {
        const double value = ParseNumber(now);
        // A value the file put beyond the bar moves only back towards it.
        if ((direction > 0 && value >= key->Max) || (direction < 0 && value <= key->Min)) return;
        // A value between two steps moves to the next one in the step's direction; the slack
        // keeps a value the arithmetic left a hair below a step from counting as off it.
        const double at = (value - key->Min) / key->Step;
        const double steps = direction > 0 ? std::floor(at + 1e-6) + 1 : std::ceil(at - 1e-6) - 1;
        SetValue(*key, SliderText(*key, key->Min + steps * key->Step));
        return;
    }
    }
}

void SettingsOptions::SetShare(int page, int row, double share) {
    const SettingKey* key = KeyAt(page, row);
    // A NaN would pass through the clamp below, so it is stopped here.
    if (!key || key->Widget != SettingWidget::Slider || !std::isfinite(share)) return;
    // The reverse of the share worked out in Rows, rounded to the nearest step: 0.63 on a range of
    // 50 to 100 with Step 5 is 6.3 steps, so 6, and the value becomes 80.
    const double steps = std::round(std::clamp(share, 0.0, 1.0) * (key->Max - key->Min) / key->Step);
    SetValue(*key, SliderText(*key, key->Min + steps * key->Step));
}

// Adds a key to an action's list, or asks first when other actions hold it. On a collision nothing
// changes until ResolveCollision brings the answer.
BindOutcome SettingsOptions::Bind(int page, int row, KeyChord key) {
    BindOutcome outcome;
    // A new request drops a question still open, so a late answer cannot move the earlier key.
    Pending = {};
    const int action = ActionAt(page, row);
    if (action < 0) {
        outcome.Outcome = BindOutcome::Result::Refused;
        outcome.Text = "only a key row takes keys";
        return outcome;
    }
    const ActionInfo& info = ActionTable[action];
    // A plain key acts whatever else is held, so Shift+W pressed on such a row means W.
    if (!TakesChords(info)) key.Modifiers = NoModifier;
    // The reader's rules decide which keys an action may take: the chord's name read back.
    const std::string name = ChordName(key);
    std::vector<KeyChord> parsed;
    std::string error;
    // The name must read back as exactly one chord equal to the key pressed; otherwise the saved
    // file would bind something else or nothing.
    if (!ParseKeyList(name, parsed, error, TakesChords(info)) || parsed.size() != 1 || parsed[0] != key) {
        outcome.Outcome = BindOutcome::Result::Refused;
        outcome.Text = error.empty() ? name + " cannot be bound" : error;
        return outcome;
    }
    if ((info.Places & InTheMenu) && key == KeyChord{MenuPressKey, NoModifier}) {
        outcome.Outcome = BindOutcome::Result::Refused;
        outcome.Text = name + " presses the highlighted menu button";
        return outcome;
    }
    const std::vector<KeyChord>& keys = Current.Keys[info.Id];
    // The action has the key already; returning here keeps it from being listed twice.
    if (HasKey(keys, key)) return outcome;
    // Every row that would share the key: Space asked for by forward is jump's while walking and
    // fly_up's while flying, and taking it must leave neither collision behind.
    std::vector<std::size_t> others;
    for (const ActionInfo& other : ActionTable) {
        if (other.Id == info.Id || (info.Places & other.Places) == 0 || !HasKey(Current.Keys[other.Id], key))
            continue;
        // Refuses the whole request, even after other holders were found: the text gathered so far
        // is replaced, and Pending has not been set yet.
        if (KeepsAKey(other) && Current.Keys[other.Id].size() == 1) {
            outcome.Outcome = BindOutcome::Result::Refused;
            outcome.Text = name + " is " + other.Name + "'s only key";
            return outcome;
        }
        // Grows to a sentence such as "Space is also jump's (while walking) and fly_up's (while
        // flying)".
        outcome.Text += (others.empty() ? name + " is also " : std::string(" and ")) + other.Name + "'s (" +
                        PlacesText(info.Places & other.Places) + ")";
        others.push_back(static_cast<std::size_t>(other.Id));
    }
    if (!others.empty()) {
        outcome.Outcome = BindOutcome::Result::Collides;
        outcome.OtherPage = page;
        // An action's id serves here as its row, and in Pending as its index into ActionTable, so
        // that table must stay in the order of the ids.
        outcome.OtherRow = static_cast<int>(others.front());
        Pending = {true, static_cast<std::size_t>(info.Id), others, key};
        return outcome;
    }
    // keys refers into Current, so the longer list is built on a copy and goes through SetKeys.
    std::vector<KeyChord> more = keys;
    more.push_back(key);
    if (!SetKeys(static_cast<std::size_t>(info.Id), more)) {
        outcome.Outcome = BindOutcome::Result::Refused;
        outcome.Text = name + " cannot be bound to " + info.Name;
    }
    return outcome;
}

void SettingsOptions::ResolveCollision(bool toAskingRow) {
    // Taken out and cleared before anything else, so one question is answered at most once. A
    // false answer ends here with all keys as they were.
    const PendingBind pending = Pending;
    Pending = {};
    if (!pending.Active || !toAskingRow) return;
    // The rows change as one: the others give the key up, the asking row takes it.
    Settings changed = Current;
    for (std::size_t action : pending.Others) {
        auto& keys = changed.Keys[ActionTable[action].Id];
        keys.erase(std::remove(keys.begin(), keys.end(), pending.Key), keys.end());
    }
    changed.Keys[ActionTable[pending.Asking].Id].push_back(pending.Key);
    std::vector<std::size_t> rows = pending.Others;
    rows.push_back(pending.Asking);
    for (std::size_t action : rows) {
        const std::string warning = ApplySetting(std::string("keys.") + ActionTable[action].Name + "=" +
                                                     KeyListText(changed.Keys[ActionTable[action].Id]),
                                                 changed);
        // One refused row abandons the whole move: the edits so far are in the copy, and Current
        // changes only in Commit.
        if (!warning.empty()) return;
    }
    Commit(changed);
}

std::string SettingsOptions::Clear(int page, int row) {
    const int action = ActionAt(page, row);
    if (action < 0) return "only a key row has keys to clear";
    const ActionInfo& info = ActionTable[action];
    // Asked before KeepsAKey, so clearing an empty row succeeds quietly for any action. An empty
    // result means success; other text is the reason to show.
    if (Current.Keys[info.Id].empty()) return "";
    if (KeepsAKey(info)) return std::string(info.Name) + " keeps a key, or its screen could not be reached";
    return SetKeys(static_cast<std::size_t>(action), {})
               ? ""
               : std::string(info.Name) + "'s keys cannot be cleared";
}

void SettingsOptions::ResetPage(int page) {
    if (page < 0 || page >= PageCount()) return;
    // An open question was asked about bindings that this reset may replace.
    Pending = {};
    Settings changed = Current;
    if (IsKeysPage(page)) {
        for (const ActionInfo& info : ActionTable) {
            const auto index = static_cast<std::size_t>(info.Id);
            changed.Keys[info.Id] = DefaultKeyBindings()[info.Id];
            // What is recorded beside the bindings is reset with them, so nothing from the
            // replaced keys stays behind.
            changed.KeysSetAt[index].clear();
            changed.KeysOrder[index] = 0;
        }
    } else {
        for (const SettingKey* key : Pages[static_cast<std::size_t>(page)].Keys)
            key->Apply(key->Default, changed);
    }
    // One Commit for the page calls Apply once, and only rows that differed from their defaults
    // are marked for saving.
    Commit(changed);
}

// Writes just the settings named in Changed, so values that came from --set or a recording and
// were not touched here stay out of the file. Returns an empty text on success or when there is
// nothing to write.
std::string SettingsOptions::Save() {
    std::vector<SettingChange> changes;
    for (const SettingKey& key : SettingKeys())
        if (Changed.count(std::string(key.Section) + "." + key.Name))
            changes.push_back({key.Section, key.Name, key.Format(Current)});
    for (const ActionInfo& info : ActionTable)
        if (Changed.count(std::string("keys.") + info.Name))
            changes.push_back({"keys", info.Name, KeyListText(Current.Keys[info.Id])});
    if (changes.empty()) return "";
    std::string error;
    // On failure Changed is kept, so a later Save tries the same settings again.
    if (!WriteSettingChanges(File, changes, error)) return "Settings not saved: " + error;
    Changed.clear();
    // What is written is the file's now: no longer from --set or the recording.
    Origins.erase(std::remove_if(Origins.begin(), Origins.end(),
                                 [&](const SettingOrigin& origin) {
                                     // Needed because Changed is empty by now: NoteFor would find
                                     // the old origin again and show its note beside a value that
                                     // has been saved.
                                     return std::any_of(changes.begin(), changes.end(),
                                                        [&](const SettingChange& c) {
                                                            return c.Section + "." + c.Key == origin.Key;
                                                        });
                                 }),
                  Origins.end());
    return "";
}
