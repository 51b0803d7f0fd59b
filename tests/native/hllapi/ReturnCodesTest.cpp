// Return-code texts and the report DecodeMessage shows: what the table promises of every row,
// the report word for word, and the texts whose odd spelling is the interface's own.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "hllapi/Codes.h"
#include "hllapi/ReturnCodes.h"
#include "tests/native/support/Fakes.h"

namespace {

// The text as the report's last line shows it: ASCII letters in upper case.
std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return text;
}

// The report's lines, parted at each CR LF.
std::vector<std::wstring> MessageLines(const std::wstring& message) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = message.find(L"\r\n", start);
        lines.push_back(message.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos) return lines;
        start = end + 2;
    }
}

using testing_support::RecordingBoxes;

TEST(ReturnCodeMessage, ExactTexts) {
    struct Case {
        std::int32_t code;
        const wchar_t* message;
    } cases[] = {
        {3,
         L"The function returned error code3\r\n\r\nThe return code is defined as: \r\n"
         L"UNKNOW ERROR"},
        {-1,
         L"The function returned error code-1\r\n\r\nThe return code is defined as: \r\n"
         L"UNKNOW ERROR"},
        {4,
         L"The function returned error code4\r\n\r\nThe return code is defined as: \r\n"
         L"RAVURO SESSION RETURNED 'BUSY'"},
        {5,
         L"The function returned error code5\r\n\r\nThe return code is defined as: \r\n"
         L" SESSION INHIBITED"},
        {21,
         L"The function returned error code21\r\n\r\nThe return code is defined as: \r\n"
         L" OIA UPDATED"},
        {24,
         L"The function returned error code24\r\n\r\nThe return code is defined as: \r\n"
         L"FIELD OR STRING NOT FOUND"},
        {37,
         L"The function returned error code37\r\n\r\nThe return code is defined as: \r\n"
         L"THE FUNCTION WAS SUCCESSFUL"},
        {9998,
         L"The function returned error code9998\r\n\r\nThe return code is defined as: \r\n"
         L"INVALID PRESENTATION SPACE ID"},
        {INT32_MIN,
         L"The function returned error code-2147483648\r\n\r\nThe return code is defined as: "
         L"\r\nUNKNOW ERROR"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hllapi::ReturnCodeMessage(c.code), c.message) << c.code;
    }
}

// What the table promises: one row per code, sorted, so the lookup finds each; every text
// printable ASCII (the report upper-cases it without a locale), without a trailing blank, and
// a meaning of its own, also in the upper case the report shows.
TEST(ReturnCodeTable, OneRowPerCodeSortedWithATextOfItsOwn) {
    const auto table = hllapi::ReturnCodeTable();
    ASSERT_FALSE(table.empty());
    std::set<std::wstring> shown;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const hllapi::CodeText& row = table[i];
        SCOPED_TRACE(row.code);
        if (i > 0) {
            EXPECT_LT(table[i - 1].code, row.code) << "sorted, no code twice";
        }
        EXPECT_NE(row.code, hllapi::rc::kOk) << "success is never reported";
        const std::wstring text = row.text;
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.back(), L' ');
        EXPECT_NE(text, L"Unknow Error") << "a known code reads other than an unknown one";
        for (wchar_t c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << static_cast<int>(c);
        EXPECT_TRUE(shown.insert(Upper(text)).second) << "two codes with one meaning";
    }
}

TEST(ReturnCodeTable, TheLookupAndTheReportAgreeWithTheTable) {
    for (const hllapi::CodeText& row : hllapi::ReturnCodeTable()) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(hllapi::ReturnCodeText(row.code), row.text);
        const std::vector<std::wstring> lines = MessageLines(hllapi::ReturnCodeMessage(row.code));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], L"The function returned error code" + std::to_wstring(row.code));
        EXPECT_EQ(lines[3], Upper(row.text));
    }
}

// Every code outside the table, near it and at the ends of the range, reads the default.
TEST(ReturnCodeTable, EveryOtherCodeReadsTheDefault) {
    std::set<std::int32_t> known;
    for (const hllapi::CodeText& row : hllapi::ReturnCodeTable()) known.insert(row.code);
    std::vector<std::int32_t> codes = {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX};
    for (std::int32_t code = -100; code <= 10100; ++code) codes.push_back(code);
    for (std::int32_t code : codes) {
        if (known.count(code) > 0) continue;
        ASSERT_EQ(hllapi::ReturnCodeText(code), L"Unknow Error") << code;
        ASSERT_EQ(MessageLines(hllapi::ReturnCodeMessage(code)).back(), L"UNKNOW ERROR") << code;
    }
}

// Every code a library or tool of the project names has its text, but one: the table has no
// row for "notification not started", so its report reads the default.
TEST(ReturnCodeTable, EveryNamedCodeButNotStartedHasItsText) {
    namespace rc = hllapi::rc;
    for (std::int32_t code :
         {rc::kNotConnected, rc::kParameterError, rc::kBusy, rc::kInhibited, rc::kTruncated,
          rc::kInvalidPosition, rc::kSystemError, rc::kNotSupported, rc::kUnavailable,
          rc::kOiaUpdated, rc::kPsUpdated, rc::kBothUpdated, rc::kNotFound, rc::kHostUpdated,
          rc::kZeroLengthField, rc::kInvalidSessionId, rc::kInvalidConversion}) {
        EXPECT_NE(hllapi::ReturnCodeText(code), L"Unknow Error") << code;
    }
    EXPECT_EQ(hllapi::ReturnCodeText(rc::kNotStarted), L"Unknow Error");
}

// The texts kept exactly as the interface's references spell them: the default's misspelling,
// the leading blank of 5 and 21, and the abbreviations of 35, 38 and 40. A tidy-up that
// corrects any of them changes what users and their scripts see.
TEST(ReturnCodeText, TheOddSpellingsAreKeptAsWritten) {
    struct Case {
        std::int32_t code;
        const wchar_t* text;
    } const cases[] = {
        {3, L"Unknow Error"},
        {5, L" Session Inhibited"},
        {21, L" OIA Updated"},
        {35, L"Outbound trans from host canceled"},
        {38, L"The requested fn was not completed"},
        {40, L"Disconnected w async requests pending"},
    };
    for (const Case& c : cases) EXPECT_EQ(hllapi::ReturnCodeText(c.code), c.text) << c.code;
}

TEST(ReturnCodeText, CodesBesideTheTableReadTheDefault) {
    for (std::int32_t code : {INT32_MIN, -1,  0,   3,   8,   13,  19,  29,   30,    33,
                              44,        300, 303, 304, 306, 309, 312, 9997, 10000, INT32_MAX}) {
        EXPECT_EQ(hllapi::ReturnCodeText(code), L"Unknow Error") << code;
    }
}

TEST(DecodeMessage, ZeroShowsNothing) {
    RecordingBoxes boxes;
    hllapi::DecodeMessage(0, boxes);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(DecodeMessage, NonZeroShowsOnePlainBoxCaptionedWithTheTitle) {
    for (std::int32_t code : {1, 24, 37, -1, 3}) {
        RecordingBoxes boxes;
        hllapi::DecodeMessage(code, boxes);
        ASSERT_EQ(boxes.shown.size(), 1u) << code;
        EXPECT_EQ(boxes.shown[0].text, hllapi::ReturnCodeMessage(code));
        EXPECT_EQ(boxes.shown[0].caption, L"RAVURO_ROZ_UDIVUD");
        EXPECT_EQ(boxes.shown[0].style, platform::BoxStyle::Plain);
    }
}

}  // namespace
