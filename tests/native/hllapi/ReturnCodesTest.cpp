// Return-code texts and the report DecodeMessage shows, checked word for word.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "hllapi/ReturnCodes.h"

namespace {

struct ShownBox {
    std::wstring text;
    std::wstring caption;
    platform::BoxStyle style;
};

class RecordingBoxes final : public platform::MessageBoxes {
  public:
    std::vector<ShownBox> shown;
    void Show(const std::wstring& text, const std::wstring& caption,
              platform::BoxStyle style) override {
        shown.push_back({text, caption, style});
    }
};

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

TEST(ReturnCodeText, EveryCodeOfTheTable) {
    struct Case {
        std::int32_t code;
        const wchar_t* text;
    } cases[] = {
        {1, L"Not Connected"},
        {2, L"Invalid parameter"},
        {4, L"RAVURO Session returned 'busy'"},
        {5, L" Session Inhibited"},
        {6, L"Data Truncated"},
        {7, L"Invalid Presentation Space"},
        {9, L"System error"},
        {10, L"Function Not Supported"},
        {11, L"Resource is unavailable"},
        {12, L"The session was stopped"},
        {20, L"Undefined Key Combination"},
        {21, L" OIA Updated"},
        {22, L"PS Updated"},
        {23, L"Both PS And OIA Updated"},
        {24, L"Field or String not found"},
        {25, L"No Keystrokes are available"},
        {26, L"PS or OIA changed"},
        {27, L"File transfer aborted"},
        {28, L"Field length is zero"},
        {31, L"Keystroke overflow"},
        {32, L"Other application already connected"},
        {34, L"Message sent inbound to host canceled"},
        {35, L"Outbound trans from host canceled"},
        {36, L"Contact with host was lost"},
        {37, L"The function was successful"},
        {38, L"The requested fn was not completed"},
        {39, L"One DDM session already connected"},
        {40, L"Disconnected w async requests pending"},
        {41, L"Specified buffer currently in use"},
        {42, L"No matching request found"},
        {43, L"API already locked or unlocked"},
        {301, L"Invalid function number"},
        {302, L"File Not Found"},
        {305, L"Access Denied"},
        {308, L"Insufficient Memory"},
        {310, L"Invalid environment"},
        {311, L"Invalid format"},
        {9998, L"Invalid Presentation Space ID"},
        {9999, L"Invalid Row or Column Code"},
    };
    for (const auto& c : cases) EXPECT_EQ(hllapi::ReturnCodeText(c.code), c.text) << c.code;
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
