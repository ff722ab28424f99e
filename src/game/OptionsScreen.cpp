// The options screen's input and drawing over any OptionsModel.
#include "game/OptionsScreen.h"

#include "common/Color.h"
#include "common/Cp1251.h"
#include "common/Screen.h"
#include "game/Controls.h"
#include "game/HudText.h"
#include "game/Notice.h"
#include "game/Startup.h"
#include "render/BlendModes.h"
#include "render/GLState.h"
#include "render/ScreenText.h"
#include "shell/Shell.h"
#include "textures/TextureRegistry.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
OptionsScreenState State;

// The menu picture stays recognisable behind the text, as under a long load's bar.
const TColor4 Shade{0, 0, 0, 0.85f};
const TColor4 TextColor{1, 1, 1, 1};
const TColor4 NoteColor{0.7f, 0.7f, 0.7f, 1};
const TColor4 CollideColor{1, 0.35f, 0.3f, 1};
const TColor4 MarkColor{1.0f, 0.85f, 0.2f, 1}; // the menu highlight's yellow
const TColor4 ChosenRowColor{0.3f, 0.25f, 0.05f, 1};
const TColor4 TrackColor{0.2f, 0.2f, 0.2f, 1};
const TColor4 StickColor{0.3f, 0.8f, 0.3f, 1};
const TColor4 RestColor{0.45f, 0.45f, 0.45f, 1};
// In front of the menu picture (its nearest piece lies at depth 0), the text nearest.
constexpr float ShadeDepth = -0.2f, RowDepth = -0.3f, BarDepth = -0.4f, FillDepth = -0.5f, TextDepth = -0.8f;
constexpr float CursorDepthHere = -0.9f;
// Text goes to the raster position as it is, while a quad's depth is negated on the way
// (DrawQuad2D), so the glyphs need the opposite sign to come in front of the shade and the bars.
constexpr float TextRasterZ = 0.6f;
constexpr float TextDrop = 20;                  // a line's baseline below its top
constexpr float QuestionY = 480, ChoiceY = 510; // above the notice line
constexpr float MarkHeight = 3;

bool StrictlyIn(float x, float y, const MenuRect& r) {
    return r.Left < x && x < r.Left + r.Width && r.Top < y && y < r.Top + r.Height;
}

std::vector<OptionRow> CurrentRows() {
    return State.Model->Rows(State.Page);
}

// Keeps the chosen row on the page and in sight; a page without rows leaves only its name line.
void FitRow(int rowCount) {
    State.Row = std::clamp(State.Row, -1, rowCount - 1);
    if (State.Row >= 0 && State.Row < State.First) State.First = State.Row;
    if (State.Row >= State.First + OptionsRowsShown) State.First = State.Row - OptionsRowsShown + 1;
    State.First = std::clamp(State.First, 0, std::max(0, rowCount - OptionsRowsShown));
}

void TurnPage(int direction, bool toFirstRow) {
    const int pages = State.Model->PageCount();
    if (pages <= 0) return;
    State.Page = (State.Page + direction + pages) % pages;
    State.First = 0;
    if (toFirstRow) State.Row = 0;
}

void Say(const std::string& utf8) {
    if (!utf8.empty()) ShowNotice(Utf8ToCp1251(utf8), ErrorNoticeMs);
}

void BindKey(const OptionRow& row, std::uint8_t key) {
    // Only a row of chords keeps the Ctrl and Shift the key went down with; elsewhere Shift runs
    // and Ctrl is a key of its own, so they are never part of the key.
    const std::uint8_t held = Input().KeyPressModifiers[key] & (CtrlModifier | ShiftModifier);
    const std::uint8_t modifiers = row.TakesChords ? held : std::uint8_t{NoModifier};
    const BindOutcome outcome = State.Model->Bind(State.Page, State.AskingRow, KeyChord{key, modifiers});
    switch (outcome.Outcome) {
    case BindOutcome::Result::Bound:
        State.Asking = OptionsAsk::Nothing;
        return;
    case BindOutcome::Result::Refused:
        State.Asking = OptionsAsk::Nothing;
        Say(outcome.Text);
        return;
    case BindOutcome::Result::Collides:
        State.Asking = OptionsAsk::Collision;
        State.Question = outcome.Text;
        return;
    }
}

bool IsModifierKey(std::uint8_t key) {
    return key == Platform::VkShift || key == Platform::VkControl;
}

// The capture reads the raw key that went down, not an action: any key may be the new one.
void CaptureFrame(bool cancel) {
    const std::vector<OptionRow> rows = CurrentRows();
    if (cancel || State.AskingRow < 0 || State.AskingRow >= static_cast<int>(rows.size())) {
        State.Asking = OptionsAsk::Nothing;
        return;
    }
    const OptionRow& row = rows[static_cast<std::size_t>(State.AskingRow)];
    for (int k = 1; k < 256; ++k) {
        const std::uint8_t key = static_cast<std::uint8_t>(k);
        if (!Input().KeyState[key] || !Input().KeyUnseen[key]) continue;
        // A chord's Ctrl or Shift goes down first: the capture waits for the key it is held with.
        if (row.TakesChords && IsModifierKey(key)) continue;
        ConsumeKey(key);
        BindKey(row, key);
        return;
    }
}

bool Close() {
    State.Asking = OptionsAsk::Nothing;
    const std::string failure = State.Model->Save();
    if (!failure.empty()) ShowErrorNoticeUtf8(failure);
    return false;
}

void PressRow(const OptionRow& row) {
    switch (row.Kind) {
    case OptionKind::Toggle:
        State.Model->Step(State.Page, State.Row, 1);
        return;
    case OptionKind::Keys:
        State.Asking = OptionsAsk::Key;
        State.AskingRow = State.Row;
        return;
    case OptionKind::Reset:
        State.Asking = OptionsAsk::Reset;
        return;
    case OptionKind::Choice:
    case OptionKind::Slider:
        return; // Left and Right change these
    }
}

// A left click: a page name turns to its page; a row is chosen, a slider's bar takes the share
// under the pointer and a toggle flips. Nothing while a question waits.
void ClickFrame(const std::vector<OptionRow>& rows) {
    const InputState& input = Input();
    if (input.MouseButton != ButtonLeft && input.MouseButton != ButtonRight) return;
    const bool left = input.MouseButton == ButtonLeft;
    ConsumeMouseButton();
    if (!left || State.Asking != OptionsAsk::Nothing) return;
    const float x = input.MouseX, y = input.MouseY;
    const int pages = State.Model->PageCount();
    for (int page = 0; page < pages; ++page)
        if (StrictlyIn(x, y, OptionsPageRect(page, pages))) {
            if (page != State.Page) {
                State.Page = page;
                State.First = 0;
                State.Row = -1;
            }
            return;
        }
    for (int shown = 0; shown < OptionsRowsShown; ++shown) {
        const int index = State.First + shown;
        if (index >= static_cast<int>(rows.size()) || !StrictlyIn(x, y, OptionsRowRect(shown))) continue;
        State.Row = index;
        const OptionRow& row = rows[static_cast<std::size_t>(index)];
        const MenuRect bar = OptionsBarRect(shown);
        if (row.Kind == OptionKind::Slider && bar.Left < x && x < bar.Left + bar.Width)
            State.Model->SetShare(State.Page, index, (x - bar.Left) / bar.Width);
        else if (row.Kind == OptionKind::Toggle)
            State.Model->Step(State.Page, index, 1);
        return;
    }
}

// Every press the screen reads is taken in every frame, acted on or not, so none of them acts
// again in a later frame or in the game the screen returns to.
bool InputFrame() {
    using namespace Platform;
    const bool escape = [] {
        bool any = TakeFreshPadPress(PadB) | TakeFreshPadPress(PadStart) | TakeFreshPadPress(PadBack);
        for (const KeyChord& chord : Controls().Keys[Action::Menu])
            any = TakeFreshKeyPress(chord.Key) || any;
        // Escape itself always cancels a question, whatever the menu's keys are.
        return TakeFreshKeyPress(VkEscape) || any;
    }();
    if (State.Asking == OptionsAsk::Key) {
        CaptureFrame(escape);
        ConsumeMouseButton();
        return true;
    }
    const MenuStep step = TakeMenuStep();
    const int side = TakeMenuSideStep();
    const bool tab = TakeFreshKeyPress(VkTab);
    const bool shoulderLeft = TakeFreshPadPress(PadLeftShoulder);
    const bool shoulderRight = TakeFreshPadPress(PadRightShoulder);
    const bool clear = TakeFreshKeyPress(VkDelete);
    const bool toggle = TakeOptionsToggle();
    std::vector<OptionRow> rows = CurrentRows();
    const int rowCount = static_cast<int>(rows.size());

    if (State.Asking == OptionsAsk::Reset || State.Asking == OptionsAsk::Collision) {
        const bool yes = step == MenuStep::Press;
        if (!yes && !escape) return true;
        if (State.Asking == OptionsAsk::Reset && yes) State.Model->ResetPage(State.Page);
        if (State.Asking == OptionsAsk::Collision) State.Model->ResolveCollision(yes);
        State.Asking = OptionsAsk::Nothing;
        ConsumeMouseButton();
        return true;
    }
    if (escape || toggle) return Close();

    if (tab || shoulderLeft || shoulderRight) {
        const bool back = shoulderLeft || (tab && (Input().KeyPressModifiers[VkTab] & ShiftModifier) != 0);
        TurnPage(back ? -1 : 1, true);
        rows = CurrentRows();
    } else if (step == MenuStep::Up) {
        State.Row = std::max(-1, State.Row - 1);
    } else if (step == MenuStep::Down) {
        State.Row = std::min(rowCount - 1, State.Row + 1);
    } else if (side != 0 && State.Row < 0) {
        TurnPage(side, false);
        rows = CurrentRows();
    } else if (State.Row >= 0 && State.Row < rowCount) {
        const OptionRow& row = rows[static_cast<std::size_t>(State.Row)];
        const bool steps = row.Kind == OptionKind::Toggle || row.Kind == OptionKind::Choice ||
                           row.Kind == OptionKind::Slider;
        if (side != 0 && steps) State.Model->Step(State.Page, State.Row, side);
        if (step == MenuStep::Press) PressRow(row);
        if (clear && row.Kind == OptionKind::Keys) Say(State.Model->Clear(State.Page, State.Row));
    }
    FitRow(static_cast<int>(rows.size()));
    ClickFrame(rows);
    FitRow(static_cast<int>(CurrentRows().size()));
    return true;
}

void DrawText(TDraskFont& font, const std::string& utf8, TColor4 color, float x, float y) {
    font.Text = Utf8ToCp1251(utf8);
    font.Color = color;
    font.Draw(x, y, TextRasterZ);
}

void Fill(TColor4 color, const MenuRect& r, float depth) {
    DrawQuad2D(AnchorTopLeft, color, r.Left, r.Top, r.Width, r.Height, depth, BlendOff);
}

// A dead zone row of the pad's page: the stick's tilt now, under the row's bar, against the dead
// zone the row sets, so the player sees where rest ends while choosing it.
void DrawStickTilt(const OptionRow& row, const MenuRect& bar) {
    const bool left = row.Label.find("left") != std::string::npos;
    const std::int32_t* axes = Input().PadAxes;
    const double x = axes[left ? Platform::PadLeftX : Platform::PadRightX] / double(Platform::PadAxisMax);
    const double y = axes[left ? Platform::PadLeftY : Platform::PadRightY] / double(Platform::PadAxisMax);
    const double tilt = std::min(1.0, std::hypot(x, y));
    char* end = nullptr;
    double zone = std::strtod(row.Value.c_str(), &end);
    if (end == row.Value.c_str()) zone = row.Share;
    const float top = bar.Top + bar.Height + 2;
    Fill(TrackColor, MenuRect{bar.Left, top, bar.Width, 4}, BarDepth);
    if (tilt > 0)
        Fill(tilt > zone ? StickColor : RestColor, MenuRect{bar.Left, top, bar.Width * float(tilt), 4},
             FillDepth);
    Fill(MarkColor, MenuRect{bar.Left + bar.Width * float(std::clamp(zone, 0.0, 1.0)) - 1, top - 2, 2, 8},
         TextDepth);
}

bool IsDeadZoneRow(const OptionRow& row) {
    return row.Kind == OptionKind::Slider && row.Label.find("deadzone") != std::string::npos;
}

std::string QuestionText(const std::vector<OptionRow>& rows) {
    const bool rowThere = State.AskingRow >= 0 && State.AskingRow < static_cast<int>(rows.size());
    const std::string label = rowThere ? rows[static_cast<std::size_t>(State.AskingRow)].Label : "";
    switch (State.Asking) {
    case OptionsAsk::Key:
        return "Press a key for " + label + ". Escape: cancel";
    case OptionsAsk::Reset:
        return "Reset " + State.Model->PageName(State.Page) + " to defaults? Return: yes, Escape: no";
    case OptionsAsk::Collision:
        return "Return: give it to " + label + ", Escape: leave it";
    case OptionsAsk::Nothing:
        break;
    }
    return "Up, Down: row  Left, Right: change  Tab: page  Return: set  Esc: back";
}

void Draw(bool continueShown) {
    const std::vector<OptionRow> rows = CurrentRows();
    BeginMenuFrame();
    DrawMenuPicture(continueShown);
    BindTexture(-1);
    glDisable(GL_TEXTURE_2D);
    DrawQuad2D(AnchorTopLeft, Shade, 0, 0, ScreenWidth, ScreenHeight, ShadeDepth, BlendAlpha);
    {
        HudFontLoan loan;
        TDraskFont& font = loan.Font;
        const int pages = State.Model->PageCount();
        for (int page = 0; page < pages; ++page) {
            const MenuRect r = OptionsPageRect(page, pages);
            const bool current = page == State.Page;
            DrawText(font, State.Model->PageName(page), current ? MarkColor : TextColor, r.Left + 8,
                     r.Top + 26);
            if (current)
                Fill(MarkColor,
                     MenuRect{r.Left + 4, r.Top + r.Height - MarkHeight - 2, r.Width - 8, MarkHeight},
                     FillDepth);
            if (current && State.Row < 0) Fill(ChosenRowColor, r, RowDepth);
        }
        for (int shown = 0; shown < OptionsRowsShown; ++shown) {
            const int index = State.First + shown;
            if (index >= static_cast<int>(rows.size())) break;
            const OptionRow& row = rows[static_cast<std::size_t>(index)];
            const MenuRect line = OptionsRowRect(shown);
            if (index == State.Row) Fill(ChosenRowColor, line, RowDepth);
            const float baseline = line.Top + TextDrop;
            const TColor4 labelColor = row.Collides ? CollideColor : TextColor;
            DrawText(font, (row.Collides ? "! " : "") + row.Label, labelColor, line.Left + 8, baseline);
            float valueX = OptionsValueX;
            if (row.Kind == OptionKind::Slider) {
                const MenuRect bar = OptionsBarRect(shown);
                Fill(TrackColor, bar, BarDepth);
                const float share = static_cast<float>(std::clamp(row.Share, 0.0, 1.0));
                Fill(MarkColor, MenuRect{bar.Left, bar.Top, bar.Width * share, bar.Height}, FillDepth);
                if (IsDeadZoneRow(row)) DrawStickTilt(row, bar);
                valueX = bar.Left + bar.Width + 10;
            }
            const bool capturing = State.Asking == OptionsAsk::Key && index == State.AskingRow;
            DrawText(font, capturing ? "press a key" : row.Value, row.Collides ? CollideColor : TextColor,
                     valueX, baseline);
            if (!row.Note.empty())
                DrawText(font, row.Note, row.Collides ? CollideColor : NoteColor, OptionsNoteX, baseline);
        }
        if (State.Asking == OptionsAsk::Collision)
            DrawText(font, State.Question, CollideColor, OptionsLeft, QuestionY);
        DrawText(font, QuestionText(rows), State.Asking == OptionsAsk::Nothing ? NoteColor : MarkColor,
                 OptionsLeft, ChoiceY);
    }
    glEnable(GL_TEXTURE_2D);
    BindTexture(Engine().CursorTexture);
    DrawQuad2D(AnchorCentre, TextColor, Input().MouseX, Input().MouseY, CursorSize, CursorSize,
               CursorDepthHere, BlendAlpha);
    DrawNotice();
    EndFrame();
}
} // namespace

OptionsScreenState& OptionsScreen() {
    return State;
}
void ResetOptionsScreen() {
    State = OptionsScreenState{};
}

void SetOptionsModel(OptionsModel* model) {
    State = OptionsScreenState{};
    State.Model = model;
}

bool OpenOptionsScreen() {
    if (State.Model == nullptr || State.Model->PageCount() <= 0) return false;
    State.Page = std::clamp(State.Page, 0, State.Model->PageCount() - 1);
    State.Row = 0;
    State.First = 0;
    State.Asking = OptionsAsk::Nothing;
    State.AskingRow = -1;
    State.Question.clear();
    FitRow(static_cast<int>(CurrentRows().size()));
    return true;
}

bool OptionsFrame(bool continueShown) {
    if (State.Model == nullptr) return false;
    if (!InputFrame()) return false;
    Draw(continueShown);
    return true;
}

MenuRect OptionsPageRect(int page, int pages) {
    const float width = OptionsWidth / static_cast<float>(std::max(1, pages));
    return {OptionsLeft + width * static_cast<float>(page), OptionsPagesTop, width, OptionsPagesHeight};
}
MenuRect OptionsRowRect(int shown) {
    return {OptionsLeft, OptionsRowsTop + OptionsRowHeight * static_cast<float>(shown), OptionsWidth,
            OptionsRowHeight};
}
MenuRect OptionsBarRect(int shown) {
    const MenuRect row = OptionsRowRect(shown);
    return {OptionsValueX, row.Top + (row.Height - OptionsBarHeight) / 2, OptionsBarWidth, OptionsBarHeight};
}
