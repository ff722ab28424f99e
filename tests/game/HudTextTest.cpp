// RealText and BooleanText as the HUD shows them.
#include "game/HudText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>

namespace {

struct RealCase {
    float Value;
    char Separator;
    const char* Text;
};

// Shown in test names and failures instead of the raw bytes (which include padding).
void PrintTo(const RealCase& c, std::ostream* out) {
    *out << std::setprecision(9) << c.Value << " as \"" << c.Text << '"';
}

class RealTextTable : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealTextTable, WritesTheWidenedSingle) {
    const RealCase& c = GetParam();
    EXPECT_EQ(RealText(c.Value, c.Separator), c.Text) << "value " << static_cast<double>(c.Value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RealTextTable,
    ::testing::Values(
        // Whole numbers carry no separator.
        RealCase{16, '.', "16"}, RealCase{100, '.', "100"}, RealCase{0, '.', "0"}, RealCase{-0.0f, '.', "0"},
        RealCase{-2.5f, '.', "-2.5"},
        // A single widened exactly shows its binary value to 15 digits.
        RealCase{0.1f, '.', "0.100000001490116"}, RealCase{0.8f, '.', "0.800000011920929"},
        RealCase{0.35f, '.', "0.349999994039536"}, RealCase{0.35f, ',', "0,349999994039536"},
        RealCase{4.872f, '.', "4.87200021743774"},
        // Fixed notation down to 0.0001, with the zeros after the separator.
        RealCase{0.00048828125f, '.', "0.00048828125"}, RealCase{0.0001220703125f, '.', "0.0001220703125"},
        // Below 0.0001: scientific, exponent without '+' or leading zeros.
        RealCase{0.0001f, '.', "9.99999974737875E-5"}, RealCase{0.00006103515625f, '.', "6.103515625E-5"},
        RealCase{0.000030517578125f, ',', "3,0517578125E-5"},
        RealCase{0.0000152587890625f, '.', "1.52587890625E-5"},
        RealCase{std::ldexp(1.0f, -20), '.', "9.5367431640625E-7"},
        // Up to 10^15 fixed; from there scientific, rounded to 15 digits.
        RealCase{123456789.0f, '.', "123456792"}, RealCase{1e15f, '.', "999999986991104"},
        RealCase{1e16f, '.', "1.00000002725642E16"}, RealCase{-1.5e20f, '.', "-1.50000003006132E20"},
        RealCase{std::ldexp(1.0f, 60), '.', "1.15292150460685E18"},
        RealCase{std::numeric_limits<float>::infinity(), '.', "INF"},
        RealCase{-std::numeric_limits<float>::infinity(), '.', "-INF"}));

TEST(RealText, SinglesJustBelowTheBoundaries) {
    // The single nearest 0.0001 and the one below it both widen to less than 10^-4; the
    // largest single below 1 keeps its nines.
    EXPECT_EQ(RealText(std::nextafter(0.0001f, 0.0f), '.'), "9.99999901978299E-5");
    EXPECT_EQ(RealText(0.99999994f, '.'), "0.999999940395355");
}

TEST(BooleanText, WritesTrueAndFalse) {
    EXPECT_EQ(BooleanText(true), "True");
    EXPECT_EQ(BooleanText(false), "False");
}

} // namespace
