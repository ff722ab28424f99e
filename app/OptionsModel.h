// The options screen's pages over the player's settings: rows drawn from the settings table, each
// change made through the table's own parser, applied to the running engine at once and written
// to the settings file when the screen closes.
#pragma once

#include "Settings.h"
#include "game/OptionsModel.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// A key whose value this run took from elsewhere than the file: "video.fov" with "from --set".
struct SettingOrigin {
    std::string Key; // section.key, lower case
    std::string Note;
};
// The keys `assignments` (section.key=value, as --set or a recording's header holds them) set,
// each with `note`.
std::vector<SettingOrigin> SettingOrigins(const std::vector<std::string>& assignments,
                                          const std::string& note);

// Puts what changed from `before` to `after` into the running engine: the window, the field of
// view, draw_less, mouse, pad and keys, the editor's watch and undo limit, the volumes (a change
// of which clicks at the new volume). Keys that act only at start are left alone.
void ApplyLiveSettings(const Settings& before, const Settings& after);

class SettingsOptions : public OptionsModel {
  public:
    using ApplyFunction = std::function<void(const Settings& before, const Settings& after)>;
    // `settings` is the one the engine runs with, `file` the one it read them from; `origins`
    // (later entries over earlier ones) are noted beside their rows and not written unless
    // changed. `apply` puts each change into the engine.
    SettingsOptions(Settings& settings, std::string file, std::vector<SettingOrigin> origins,
                    ApplyFunction apply = ApplyLiveSettings);

    int PageCount() const override;
    std::string PageName(int page) const override;
    std::vector<OptionRow> Rows(int page) const override;
    void Step(int page, int row, int direction) override;
    void SetShare(int page, int row, double share) override;
    BindOutcome Bind(int page, int row, KeyChord key) override;
    void ResolveCollision(bool toAskingRow) override;
    std::string Clear(int page, int row) override;
    void ResetPage(int page) override;
    std::string Save() override;

  private:
    struct Page {
        std::string Name;
        std::string Section;
        std::vector<const SettingKey*> Keys; // empty for [keys], whose rows are ActionTable's
    };
    // The table key, or the action (index into ActionTable) a row shows; neither for Reset.
    const SettingKey* KeyAt(int page, int row) const;
    int ActionAt(int page, int row) const;
    bool IsKeysPage(int page) const;
    // Applies `value` to the key through its parser; false leaves everything as it was.
    bool SetValue(const SettingKey& key, const std::string& value);
    bool SetKeys(std::size_t action, const std::vector<KeyChord>& keys);
    void Commit(const Settings& changed);
    std::string NoteFor(const std::string& key) const;

    Settings& Current;
    std::string File;
    std::vector<SettingOrigin> Origins;
    ApplyFunction Apply;
    std::vector<Page> Pages;
    std::set<std::string> Changed; // section.key the player changed and Save has not written
    struct PendingBind {
        bool Active = false;
        std::size_t Asking = 0;
        std::vector<std::size_t> Others;
        KeyChord Key;
    } Pending;
};
