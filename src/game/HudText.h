// How the HUD writes numbers and flags: a widened single in general format with 15 significant
// digits, and True / False; and the HUD font lent to other text.
#pragma once

#include "render/ScreenText.h"

#include <string>

// `value` widened exactly to double, rounded to 15 significant digits; fixed notation for
// 0.0001 <= |rounded| < 1e15, otherwise scientific like 5E-5 or 1.5E20 (no '+', no leading zeros
// in the exponent). Trailing zeros and a bare separator are dropped; zero is "0". NaN and the
// infinities are written NAN, INF and -INF.
std::string RealText(float value, char separator);
// The same with the decimal separator of the user's locale.
std::string RealText(float value);
std::string BooleanText(bool value);

// The user's decimal separator ('.' when the environment names no usable locale).
char LocaleDecimalSeparator();

// The HUD font lent to other text for one drawing (the load picture's step, a notice): its text
// and colour belong to the HUD lines, so the loan puts them back when it ends.
class HudFontLoan {
  public:
    HudFontLoan();
    ~HudFontLoan();
    HudFontLoan(const HudFontLoan&) = delete;
    HudFontLoan& operator=(const HudFontLoan&) = delete;

    TDraskFont& Font;

  private:
    std::string SavedText;
    TColor4 SavedColor;
};
