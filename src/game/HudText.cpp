// Number and flag text for the HUD. The separator comes from the user's locale without touching
// the process's C locale, so data parsing and the trace file stay locale-free.
#include "game/HudText.h"

#include "game/Startup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>

namespace {
constexpr int SignificantDigits = 15;
// Fixed notation from 10^-4 up to, but not including, 10^15.
constexpr int LowestFixedExponent = -4;
constexpr int HighestFixedExponent = SignificantDigits - 1;
} // namespace

std::string RealText(float value, char separator) {
    const double wide = value;
    if (std::isnan(wide)) return "NAN";
    if (std::isinf(wide)) return wide < 0 ? "-INF" : "INF";
    if (wide == 0) return "0";

    // The C library does the decimal rounding; it yields d.dddddddddddddde<exp> with the
    // exponent of the rounded value, so 9.999999999999999 rounds to 1.00000000000000e+01.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", SignificantDigits - 1, std::fabs(wide));
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text = wide < 0 ? "-" : "";
    if (exponent >= LowestFixedExponent && exponent <= HighestFixedExponent) {
        if (exponent < 0) {
            text += '0';
            text += separator;
            text.append(static_cast<std::size_t>(-exponent - 1), '0');
            text += digits;
        } else {
            const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                text += digits;
                text.append(whole - digits.size(), '0');
            } else {
                text += digits.substr(0, whole);
                text += separator;
                text += digits.substr(whole);
            }
        }
        return text;
    }
    text += digits[0];
    if (digits.size() > 1) {
        text += separator;
        text += digits.substr(1);
    }
    text += 'E';
    text += std::to_string(exponent);
    return text;
}

char LocaleDecimalSeparator() {
    static const char separator = [] {
        try {
            return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
        } catch (const std::exception&) {
            return '.'; // an environment naming a locale this system lacks
        }
    }();
    return separator;
}

std::string RealText(float value) {
    return RealText(value, LocaleDecimalSeparator());
}

std::string BooleanText(bool value) {
    return value ? "True" : "False";
}

HudFontLoan::HudFontLoan() : Font(Engine().HudFont), SavedText(Font.Text), SavedColor(Font.Color) {}

HudFontLoan::~HudFontLoan() {
    Font.Text = SavedText;
    Font.Color = SavedColor;
}
