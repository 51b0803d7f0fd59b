// Readings of field texts: blank, empty, the leading number, and its rounding; then the count
// and position rules built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "console/ArgumentRules.h"
#include "console/FieldText.h"

namespace {

using console::Argument;
using console::CountRule;
using console::IsNonBlank;
using console::IsNonEmpty;
using console::NumericValue;
using console::PositionRule;
using console::Refusal;
using console::RoundToInt32;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FieldText, BlankAndEmpty) {
    struct Case {
        const wchar_t* text;
        bool nonBlank;
        bool nonEmpty;
    } cases[] = {
        {L"", false, false},  {L" ", false, true}, {L"   ", false, true}, {L"\t", true, true},
        {L" a ", true, true}, {L"\n", true, true}, {L"@E", true, true},   {L"  x", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNonBlank(c.text), c.nonBlank) << c.text;
        EXPECT_EQ(IsNonEmpty(c.text), c.nonEmpty);
    }
}

TEST(FieldText, NumericValue) {
    struct Case {
        std::wstring text;
        double value;
    } cases[] = {
        {L"12.5", 12.5},
        {L"2.5", 2.5},
        {L"3.5", 3.5},
        {L"1 9", 19},
        {L"&H10", 16},
        {L"&O17", 15},
        {L"&h1f", 31},
        {L"&o17", 15},
        {L"&HFFFF", 65535},
        {L"&O78", 7},
        {L"&O8", 0},
        {L"&H1G", 1},
        {L"& H 1 0", 16},
        {L"&H", 0},
        {L"&", 0},
        {L"&X10", 0},
        {L"1E3", 1000},
        {L"1D2", 100},
        {L"1e3", 1000},
        {L"1d2", 100},
        {L"1E-2", 0.01},
        {L"1E+2", 100},
        {L"2.5E1", 25},
        {L"1E", 1},
        {L"1E+", 1},
        {L"1EX", 1},
        {L"-5", -5},
        {L"+5", 5},
        {L"- 5", -5},
        {L"--5", 0},
        {L"-", 0},
        {L"abc", 0},
        {L"", 0},
        {L"\t7", 7},
        {L"\n 7\t", 7},
        {L"7\r8", 7},
        {L"12abc", 12},
        {L".5", 0.5},
        {L"5.", 5},
        {L".", 0},
        {L"1.2.3", 1.2},
        {L"1,5", 1},
        {L"E5", 0},
        {L"1 2 . 5", 12.5},
        {L"007", 7},
        {L"0", 0},
        {L"-0.4", -0.4},
        {L"\x0661", 0},
        {L"1E400", kInf},
        {L"-1E400", -kInf},
        {L"1E-400", 0},
        {L"0.0001E-330", 0},
        {std::wstring(400, L'9'), kInf},
        {L"&H" + std::wstring(300, L'F'), kInf},
        {L"1E99999999999999999999", kInf},
        {L"0E99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumericValue(c.text), c.value) << c.text;
    }
}

TEST(FieldText, RoundsHalvesToEvenWithinThe32BitRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        bool inRange;
        std::int32_t rounded;
    } cases[] = {
        {12.5, true, 12},
        {2.5, true, 2},
        {3.5, true, 4},
        {1.5, true, 2},
        {0.5, true, 0},
        {0.4, true, 0},
        {0.6, true, 1},
        {-2.5, true, -2},
        {-3.5, true, -4},
        {-0.5, true, 0},
        {19, true, 19},
        {2147483647.0, true, 2147483647},
        {2147483647.4, true, 2147483647},
        {2147483646.5, true, 2147483646},
        {2147483647.5, false, 0},
        {2147483648.0, false, 0},
        {-2147483648.0, true, INT32_MIN},
        {-2147483648.5, true, INT32_MIN},
        {-2147483648.6, false, 0},
        {-2147483649.0, false, 0},
        {1e300, false, 0},
        {kInf, false, 0},
        {-kInf, false, 0},
        {nan, false, 0},
    };
    for (const auto& c : cases) {
        auto r = RoundToInt32(c.value);
        ASSERT_EQ(r.has_value(), c.inRange) << c.value;
        if (c.inRange) {
            EXPECT_EQ(*r, c.rounded) << c.value;
        }
    }
}

TEST(FieldText, TextsRoundedAsTheOperationsSendThem) {
    struct Case {
        const wchar_t* text;
        std::int32_t rounded;
    } cases[] = {
        {L"12.5", 12},  {L"2.5", 2},   {L"3.5", 4}, {L"1 9", 19}, {L"&H10", 16}, {L"&O17", 15},
        {L"1E3", 1000}, {L"1D2", 100}, {L"-5", -5}, {L"abc", 0},  {L"", 0},      {L"\t7", 7},
    };
    for (const auto& c : cases) {
        auto r = RoundToInt32(NumericValue(c.text));
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, c.rounded);
    }
    EXPECT_FALSE(RoundToInt32(NumericValue(L"99999999999")).has_value());
    EXPECT_FALSE(RoundToInt32(NumericValue(L"1E400")).has_value());
}

TEST(ArgumentRules, CountRule) {
    struct Case {
        std::wstring length;
        std::wstring data;
        Refusal refusal;
        std::int32_t count;
    } cases[] = {
        {L"", L"abc", Refusal::None, 3},
        {L"0", L"@E", Refusal::None, 2},
        {L"-3", L"ab", Refusal::None, 2},
        {L"abc", L"ab", Refusal::None, 2},
        {L"5", L"ab", Refusal::None, 5},
        {L"2.5", L"abc", Refusal::None, 2},
        {L"3.5", L"abc", Refusal::None, 4},
        {L"0.4", L"abc", Refusal::None, 0},  // above 0, so rounded
        {L"65535", L"a", Refusal::None, 65535},
        {L"65535.4", L"a", Refusal::None, 65535},
        {L"65535.5", L"a", Refusal::CountOutOfRange, 0},
        {L"65536", L"a", Refusal::CountOutOfRange, 0},
        {L"1E10", L"a", Refusal::CountOutOfRange, 0},
        {L"1E400", L"a", Refusal::CountOutOfRange, 0},
        {L"-1E400", L"ab", Refusal::None, 2},
        {L"", std::wstring(65535, L'x'), Refusal::None, 65535},
        {L"", std::wstring(65536, L'x'), Refusal::DataTooLong, 0},
        {L"10", std::wstring(65536, L'x'), Refusal::None, 10},
    };
    for (const auto& c : cases) {
        Argument a = CountRule(c.length, c.data);
        EXPECT_EQ(a.refusal, c.refusal) << c.length;
        if (!a.Refused()) {
            EXPECT_EQ(a.value, c.count);
        }
    }
}

TEST(ArgumentRules, PositionRule) {
    struct Case {
        const wchar_t* code;
        Refusal refusal;
        std::int32_t position;
    } cases[] = {
        {L"", Refusal::None, 1862},
        {L"0", Refusal::None, 1862},
        {L"-5", Refusal::None, 1862},
        {L"abc", Refusal::None, 1862},
        {L"12.5", Refusal::None, 12},
        {L"1 9", Refusal::None, 19},
        {L"7", Refusal::None, 7},
        {L"0.4", Refusal::None, 0},
        {L"2147483647", Refusal::None, 2147483647},
        {L"2147483647.5", Refusal::PositionOutOfRange, 0},
        {L"3000000000", Refusal::PositionOutOfRange, 0},
        {L"1E400", Refusal::PositionOutOfRange, 0},
        {L"-1E400", Refusal::None, 1862},
    };
    for (const auto& c : cases) {
        Argument a = PositionRule(c.code, 1862);
        EXPECT_EQ(a.refusal, c.refusal) << c.code;
        if (!a.Refused()) {
            EXPECT_EQ(a.value, c.position);
        }
    }
}

}  // namespace
