// The functions beyond the console's eight through the bridge against a fake s3270: the copy,
// field and query functions on the fake's screen and the standard models, the session
// parameters and what they change, Wait and Pause as bounded s3270 waits, host notification, and
// an s3270 that stops answering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/native/s3270/BridgeFixture.h"

using namespace s3270;
namespace rc = hllapi::rc;
namespace fn = hllapi::fn;
using testing_support::FakeS3270;
using testing_support::Fault;
using testing_support::Outcome;
using testing_support::S3270Bridge;

namespace {

// The fake's screen: a protected title field from position 1 (attribute e8), another from 161,
// "Command ==>" in the field from 1841, the input field from 1859 (its attribute; c1, typed
// into) to 1919, and an attribute at 1920 whose field has no positions.
constexpr int kTitle = 2;     // "Welcome to the test host", the first position of its field
constexpr int kCafe = 162;    // "Caf\xe9 ready"
constexpr int kInput = 1860;  // the input field's first position
constexpr int kLast = 1920;

std::string Word(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Z(const char* text, std::size_t n) {
    return std::string(text, n);
}

// The seconds of a Wait(seconds,condition) action.
double WaitSeconds(const std::string& action) {
    return std::atof(action.substr(5).c_str());
}

class S3270BridgeFunctions : public S3270Bridge {
  protected:
    std::int32_t SetParameters(const std::string& options) {
        return Call(fn::kSetSessionParameters, options, static_cast<std::int32_t>(options.size()))
            .code;
    }
    // Back to the default parameters, the fake's keyboard free, connected, nothing recorded.
    void Fresh() {
        model.keyboard = 'U';
        Call(fn::kResetSystem, "", 0);
        Connect();
    }
    std::vector<std::string> WaitActions() const {
        std::vector<std::string> waits;
        for (const auto& action : model.actions) {
            if (action.rfind("Wait(", 0) == 0) waits.push_back(action);
        }
        return waits;
    }
};

TEST_F(S3270BridgeFunctions, CopyPsToStringCopiesFromThePositionAsCopyPsShowsIt) {
    struct Case {
        const char* what;
        std::int32_t position;
        std::int32_t length;
        std::int32_t code;
        std::string copied;  // the first bytes of the buffer
    } cases[] = {
        {"the title, its attribute a blank, a null a blank", 1, 26, rc::kOk,
         " Welcome to the test host "},
        {"through the code page", kCafe, 10, rc::kOk, "Caf\xe9 ready"},
        {"the input field's nulls", kInput, 3, rc::kOk, "   "},
        {"the last position", kLast, 1, rc::kOk, " "},
        {"the whole screen", 1, kLast, rc::kOk, " Welcome"},
        {"past the last position", kLast, 2, rc::kParameterError, "##"},
        {"position 0", 0, 2, rc::kInvalidPosition, "##"},
        {"position 1921", kLast + 1, 2, rc::kInvalidPosition, "##"},
        {"length 0", 1, 0, rc::kParameterError, "##"},
        {"a negative length", 1, -4, rc::kParameterError, "##"},
    };
    Connect();
    for (const auto& c : cases) {
        // Four bytes more than the length: none of them may change.
        const std::size_t size = static_cast<std::size_t>(std::max(c.length, 2)) + 4;
        Outcome o =
            Call(fn::kCopyPresentationSpaceToString, std::string(size, '#'), c.length, c.position);
        EXPECT_EQ(o.code, c.code) << c.what;
        EXPECT_EQ(o.data.substr(0, c.copied.size()), c.copied) << c.what;
        EXPECT_EQ(o.data.substr(size - 4), "####") << c.what;
    }
    model.keyboard = 'L';
    Outcome locked = Call(fn::kCopyPresentationSpaceToString, std::string(8, '#'), 8, kTitle);
    EXPECT_EQ(locked.code, rc::kBusy);
    EXPECT_EQ(locked.data, "Welcome ") << "copied while locked as well";
}

TEST_F(S3270BridgeFunctions, AttrbGivesTheAttributeBytesAsTheyAre) {
    Connect();
    ASSERT_EQ(SetParameters("ATTRB"), rc::kOk);
    EXPECT_EQ(Call(fn::kCopyPresentationSpaceToString, "###", 3, 1).data, "\xe8We");
    EXPECT_EQ(Call(fn::kCopyPresentationSpaceToString, "###", 3, 1859).data, "\xc1  ");
    Outcome screen = CopyScreen();
    EXPECT_EQ(screen.code, rc::kOk);
    EXPECT_EQ(screen.data.substr(0, 3), "\xe8We");
    EXPECT_EQ(screen.data.substr(1918, 3), " \xe0 ");
    EXPECT_EQ(model.actions.back(), "ReadBuffer(Ascii)");
    ASSERT_EQ(SetParameters("NOATTRB"), rc::kOk);
    EXPECT_EQ(CopyScreen().data.substr(0, 3), " We");
    EXPECT_EQ(model.actions.back(), "Ascii()");
}

TEST_F(S3270BridgeFunctions, QueryFieldAttributeGivesTheByteOfTheFieldHoldingThePosition) {
    struct Case {
        std::int32_t position;
        std::int32_t code;
        std::int32_t attribute;
    } cases[] = {
        {1, rc::kOk, 0xE8},
        {kTitle, rc::kOk, 0xE8},
        {161, rc::kOk, 0xE0},
        {kCafe, rc::kOk, 0xE0},
        {1859, rc::kOk, 0xC1},
        {kInput, rc::kOk, 0xC1},
        {1919, rc::kOk, 0xC1},
        {kLast, rc::kOk, 0xE0},
        {0, rc::kInvalidPosition, -1},
        {kLast + 1, rc::kInvalidPosition, -1},
    };
    Connect();
    for (const auto& c : cases) {
        Outcome o = Call(fn::kQueryFieldAttribute, "", -1, c.position);
        EXPECT_EQ(o.code, c.code) << c.position;
        EXPECT_EQ(o.length, c.attribute) << c.position;
    }
}

TEST_F(S3270BridgeFunctions, SearchPsFromThePositionAndBackward) {
    struct Case {
        const char* options;
        std::string text;
        std::int32_t position;
        std::int32_t code;
        std::int32_t found;
    } cases[] = {
        {"SRCHALL", "e", 0, rc::kOk, 3},
        {"SRCHFROM", "e", 1, rc::kOk, 3},
        {"SRCHFROM", "e", 4, rc::kOk, 8},
        {"SRCHFROM", "Welcome", 3, rc::kNotFound, 0},
        {"SRCHFROM", "e", 0, rc::kInvalidPosition, 1},
        {"SRCHFROM", "e", kLast + 1, rc::kInvalidPosition, 1},
        {"SRCHALL,SRCHBKWD", "e", 0, rc::kOk, 168},  // "ready" in "Caf\xe9 ready"
        {"SRCHFROM,SRCHBKWD", "e", 168, rc::kOk, 168},
        {"SRCHFROM,SRCHBKWD", "e", 169, rc::kNotFound, 0},
        {"SRCHFROM,SRCHBKWD", "Z", 1, rc::kNotFound, 0},
    };
    for (const auto& c : cases) {
        Fresh();
        ASSERT_EQ(SetParameters(c.options), rc::kOk) << c.options;
        Outcome o = Call(fn::kSearchPresentationSpace, c.text,
                         static_cast<std::int32_t>(c.text.size()), c.position);
        EXPECT_EQ(o.code, c.code) << c.options << " " << c.text << " from " << c.position;
        EXPECT_EQ(o.length, c.found) << c.options << " " << c.text << " from " << c.position;
    }
}

TEST_F(S3270BridgeFunctions, SearchFieldSearchesOnlyTheFieldHoldingThePosition) {
    struct Case {
        const char* options;
        std::string text;
        std::int32_t length;
        std::int32_t position;
        std::int32_t code;
        std::int32_t found;
    } cases[] = {
        {"SRCHALL", "test", 4, 5, rc::kOk, 17},
        {"SRCHALL", "test", 4, 1, rc::kOk, 17},  // from its attribute
        {"SRCHALL", "test", 4, 1842, rc::kNotFound, 0},
        {"SRCHALL", "Caf\xe9", 4, 1000, rc::kOk, kCafe},
        {"SRCHALL", "   ", 3, 1900, rc::kOk, kInput},  // nulls are blanks here
        {"SRCHALL", std::string(200, 'x'), 200, 5, rc::kNotFound, 0},
        {"SRCHFROM", "test", 4, 17, rc::kOk, 17},
        {"SRCHFROM", "test", 4, 18, rc::kNotFound, 0},
        {"SRCHALL,SRCHBKWD", "e", 1, 5, rc::kOk, 18},
        {"SRCHFROM,SRCHBKWD", "e", 1, 18, rc::kOk, 18},
        {"SRCHFROM,SRCHBKWD", "e", 1, 19, rc::kNotFound, 0},
        {"SRCHALL", "test", 4, 0, rc::kInvalidPosition, 4},
        {"SRCHALL", "test", 4, kLast + 1, rc::kInvalidPosition, 4},
        {"SRCHALL", "test", 0, 5, rc::kParameterError, 0},
    };
    for (const auto& c : cases) {
        Fresh();
        ASSERT_EQ(SetParameters(c.options), rc::kOk) << c.options;
        Outcome o = Call(fn::kSearchField, c.text, c.length, c.position);
        EXPECT_EQ(o.code, c.code) << c.options << " " << c.text << " at " << c.position;
        EXPECT_EQ(o.length, c.found) << c.options << " " << c.text << " at " << c.position;
    }
}

TEST_F(S3270BridgeFunctions, FindFieldPositionAndLength) {
    struct Case {
        const char* code;
        std::int32_t position;
        std::int32_t rc;
        std::int32_t first;   // Find Field Position's answer
        std::int32_t length;  // Find Field Length's
    } cases[] = {
        {"T ", 5, rc::kOk, kTitle, 159},
        {"  ", 5, rc::kOk, kTitle, 159},
        {"N ", 5, rc::kOk, kCafe, 1679},
        {"NU", 1, rc::kOk, kInput, 60},
        {"PU", 1, rc::kOk, kInput, 60},  // back around the screen's start
        {"PP", kInput, rc::kOk, 1842, 17},
        {"N ", kLast, rc::kOk, kTitle, 159},  // on to the screen's start
        {"P ", 5, rc::kZeroLengthField, 0, 0},
        {"NP", kInput, rc::kZeroLengthField, 0, 0},
        {"T ", kLast, rc::kZeroLengthField, 0, 0},
        {"NU", kInput, rc::kNotFound, 0, 0},  // the only unprotected field is this one
        {"XX", 5, rc::kParameterError, 9, 9},
        {"t ", 5, rc::kParameterError, 9, 9},
        {"T ", 0, rc::kInvalidPosition, 9, 9},
        {"T ", kLast + 1, rc::kInvalidPosition, 9, 9},
    };
    Connect();
    for (const auto& c : cases) {
        Outcome position = Call(fn::kFindFieldPosition, c.code, 9, c.position);
        EXPECT_EQ(position.code, c.rc) << "'" << c.code << "' at " << c.position;
        EXPECT_EQ(position.length, c.first) << "'" << c.code << "' at " << c.position;
        Outcome length = Call(fn::kFindFieldLength, c.code, 9, c.position);
        EXPECT_EQ(length.code, c.rc) << "'" << c.code << "' at " << c.position;
        EXPECT_EQ(length.length, c.length) << "'" << c.code << "' at " << c.position;
    }
}

TEST_F(S3270BridgeFunctions, CopyStringToFieldWritesFromTheFieldsStart) {
    Connect();
    model.cursor = 5;
    EXPECT_EQ(Call(fn::kCopyStringToField, "abc", 3, 1870).code, rc::kOk);
    EXPECT_EQ(Screen(1859, 4), std::wstring(L"abc") + L'\0');
    EXPECT_EQ(model.cursor, 5) << "the cursor stays where it was";
    EXPECT_EQ(model.actions, (std::vector<std::string>{"ReadBuffer(Ascii)", "MoveCursor(1859)",
                                                       "String(\"abc\")", "MoveCursor(5)"}));
    EXPECT_EQ(Call(fn::kCopyStringToField, std::string(61, 'x'), 61, kInput).code, rc::kTruncated);
    EXPECT_EQ(Screen(1859, 60), std::wstring(60, L'x'));
    EXPECT_EQ(model.keyboard, 'U') << "nothing is typed past the field";
}

TEST_F(S3270BridgeFunctions, CopyStringToFieldRefusals) {
    struct Case {
        const char* what;
        std::string data;
        std::int32_t length;
        std::int32_t position;
        char keyboard;
        std::int32_t code;
    } cases[] = {
        {"a protected field", "x", 1, 5, 'U', rc::kInhibited},
        {"a field of no positions", "x", 1, kLast, 'U', rc::kZeroLengthField},
        {"the keyboard locked", "x", 1, kInput, 'L', rc::kInhibited},
        {"position 0", "x", 1, 0, 'U', rc::kInvalidPosition},
        {"position 1921", "x", 1, kLast + 1, 'U', rc::kInvalidPosition},
        {"length 0", "x", 0, kInput, 'U', rc::kParameterError},
        {"a control character", "a\nb", 3, kInput, 'U', rc::kParameterError},
    };
    Connect();
    for (const auto& c : cases) {
        model.keyboard = c.keyboard;
        EXPECT_EQ(Call(fn::kCopyStringToField, c.data, c.length, c.position).code, c.code)
            << c.what;
        EXPECT_EQ(Screen(1859, 60), std::wstring(60, L'\0')) << c.what;
        EXPECT_EQ(model.typedWhileLocked, 0) << c.what;
    }
}

TEST_F(S3270BridgeFunctions, CopyFieldToStringCopiesTheFieldFromItsStart) {
    struct Case {
        const char* what;
        std::int32_t length;
        std::int32_t position;
        std::int32_t code;
        std::string copied;
    } cases[] = {
        {"the title field", 159, 5, rc::kOk, "Welcome to the test host" + std::string(135, ' ')},
        {"a shorter buffer", 7, 20, rc::kTruncated, "Welcome"},
        {"from its attribute", 7, 161, rc::kTruncated, "Caf\xe9 re"},
        {"the input field's nulls", 60, 1919, rc::kOk, std::string(60, ' ')},
        {"a field of no positions", 8, kLast, rc::kZeroLengthField, ""},
        {"position 0", 8, 0, rc::kInvalidPosition, ""},
        {"position 1921", 8, kLast + 1, rc::kInvalidPosition, ""},
        {"length 0", 0, 5, rc::kParameterError, ""},
    };
    Connect();
    for (const auto& c : cases) {
        const std::size_t size = static_cast<std::size_t>(std::max(c.length, 1)) + 3;
        Outcome o = Call(fn::kCopyFieldToString, std::string(size, '#'), c.length, c.position);
        EXPECT_EQ(o.code, c.code) << c.what;
        EXPECT_EQ(o.data, c.copied + std::string(size - c.copied.size(), '#')) << c.what;
    }
}

TEST_F(S3270BridgeFunctions, TheFieldFunctionsOnAnUnformattedScreen) {
    Connect();
    model.SetSize(24, 80);
    EXPECT_EQ(Call(fn::kQueryFieldAttribute, "", 7, 5).length, 0);
    struct Case {
        std::int32_t function;
        std::string data;
        std::int32_t length;
    } cases[] = {
        {fn::kQueryFieldAttribute, "", 7},  {fn::kSearchField, "First", 5},
        {fn::kFindFieldPosition, "T ", 2},  {fn::kFindFieldLength, "N ", 2},
        {fn::kCopyStringToField, "abc", 3}, {fn::kCopyFieldToString, "########", 8},
    };
    for (const auto& c : cases) {
        Outcome o = Call(c.function, c.data, c.length, 5);
        EXPECT_EQ(o.code, rc::kNotFound) << c.function;
    }
    EXPECT_EQ(Screen(0, 7), L"First \u00e9") << "nothing was typed";
}

TEST_F(S3270BridgeFunctions, StandardModelsSizeAndEdges) {
    struct Model {
        int rows, columns;
    } models[] = {{24, 80}, {32, 80}, {43, 80}, {27, 132}};
    Connect();
    for (const auto& m : models) {
        model.SetSize(m.rows, m.columns);
        const int size = m.rows * m.columns;
        const std::string shape = std::to_string(m.rows) + " x " + std::to_string(m.columns);
        Outcome sessions = Call(fn::kQuerySessions, std::string(12, '#'), 12);
        EXPECT_EQ(sessions.data, "AS3270   H" + Word(size)) << shape;
        Outcome status = Call(fn::kQuerySessionStatus, "A" + std::string(17, '#'), 18);
        EXPECT_EQ(status.data.substr(11, 4), Word(m.rows) + Word(m.columns)) << shape;

        Outcome last = Call(fn::kConvertPositionOrRowCol, "AP", 0, size);
        EXPECT_EQ(last.code, m.columns) << shape;
        EXPECT_EQ(last.length, m.rows) << shape;
        Outcome rowCol = Call(fn::kConvertPositionOrRowCol, "AR", m.rows, m.columns);
        EXPECT_EQ(rowCol.code, size) << shape;
        EXPECT_EQ(Call(fn::kConvertPositionOrRowCol, "AP", 5, size + 1).code, 0) << shape;
        EXPECT_EQ(Call(fn::kConvertPositionOrRowCol, "AR", m.rows + 1, 1).code, 0) << shape;
        EXPECT_EQ(Call(fn::kConvertPositionOrRowCol, "AR", 1, m.columns + 1).code, 0) << shape;

        EXPECT_EQ(Call(fn::kCopyPresentationSpaceToString, "#", 1, size).data, "Z") << shape;
        EXPECT_EQ(Call(fn::kCopyPresentationSpaceToString, "#", 1, size + 1).code,
                  rc::kInvalidPosition)
            << shape;
        Outcome whole = Call(fn::kCopyPresentationSpaceToString, std::string(size, '#'), size, 1);
        EXPECT_EQ(whole.code, rc::kOk) << shape;
        EXPECT_EQ(whole.data.substr(0, 8), "First \xe9 ") << shape;
        EXPECT_EQ(Call(fn::kSetCursor, "", 0, size).code, rc::kOk) << shape;
        EXPECT_EQ(Call(fn::kQueryCursorLocation, "", 0).length, size) << shape;
    }
}

TEST_F(S3270BridgeFunctions, SetSessionParametersSetsTheValidOnes) {
    using Wait = session::Parameters::Wait;
    auto with = [](auto change) {
        session::Parameters p;
        change(p);
        return p;
    };
    struct Case {
        const char* what;
        std::string data;
        std::int32_t length;
        std::int32_t code;
        std::int32_t lengthAfter;
        session::Parameters parameters;
    } cases[] = {
        {"end of text with its character", "STREOT,EOT=#", 12, rc::kOk, 12, with([](auto& p) {
             p.endOfText = true;
             p.eot = '#';
         })},
        {"in any case, blanks between", "srchfrom  SrchBkwd", 18, rc::kOk, 18, with([](auto& p) {
             p.searchFrom = true;
             p.searchBackward = true;
         })},
        {"blanks and commas", "ATTRB, LWAIT ,IPAUSE", 20, rc::kOk, 20, with([](auto& p) {
             p.attributes = true;
             p.wait = Wait::Long;
             p.interruptiblePause = true;
         })},
        {"NOWAIT", "NOWAIT", 6, rc::kOk, 6, with([](auto& p) { p.wait = Wait::None; })},
        {"NWAIT, later ones win", "NWAIT TWAIT NWAIT", 17, rc::kOk, 17,
         with([](auto& p) { p.wait = Wait::None; })},
        {"a blank is no EOT character", "EOT= ", 5, rc::kParameterError, 0, with([](auto&) {})},
        {"defaults by name", "STRLEN SRCHALL SRCHFRWD NOATTRB TWAIT FPAUSE", 44, rc::kOk, 44, {}},
        {"an EOT of two characters", "EOT=##", 6, rc::kParameterError, 0, {}},
        {"EOT without a character", "STRLEN,EOT=", 11, rc::kParameterError, 1, {}},
        {"one unknown among valid ones", "SRCHFROM BOGUS SRCHBKWD", 23, rc::kParameterError, 2,
         with([](auto& p) {
             p.searchFrom = true;
             p.searchBackward = true;
         })},
        {"only separators", ",, ,", 4, rc::kParameterError, 0, {}},
        {"length 0", "ATTRB", 0, rc::kParameterError, 0, {}},
        {"only the length counts", "ATTRBXYZ", 5, rc::kOk, 5,
         with([](auto& p) { p.attributes = true; })},
        {"a zero byte ends the options", Z("ATTRB\0BOGUS", 11), 11, rc::kOk, 11,
         with([](auto& p) { p.attributes = true; })},
    };
    for (const auto& c : cases) {
        Fresh();
        Outcome o = Call(fn::kSetSessionParameters, c.data, c.length);
        EXPECT_EQ(o.code, c.code) << c.what;
        EXPECT_EQ(o.length, c.lengthAfter) << c.what;
        EXPECT_EQ(bridge.Parameters(), c.parameters) << c.what;
        EXPECT_TRUE(model.actions.empty()) << c.what << ": s3270 is not asked";
    }
}

TEST_F(S3270BridgeFunctions, StreotEndsStringsAtTheEotCharacter) {
    struct Case {
        const char* what;
        std::int32_t function;
        std::string data;
        std::int32_t position;
        std::int32_t code;
    } cases[] = {
        {"send key", fn::kSendKey, "ab#cd", 0, rc::kOk},
        {"copy string", fn::kCopyStringToPresentationSpace, "ab#cd", kInput, rc::kOk},
        {"copy string to field", fn::kCopyStringToField, "ab#cd", 1900, rc::kOk},
        {"a zero byte first ends it too", fn::kCopyStringToPresentationSpace, Z("ab\0c#", 5),
         kInput, rc::kOk},
        {"the EOT first", fn::kCopyStringToPresentationSpace, "#ab", kInput, rc::kParameterError},
        {"no EOT within the longest key string", fn::kSendKey, std::string(256, 'k'), 0,
         rc::kParameterError},
    };
    for (const auto& c : cases) {
        Fresh();
        model.screen.replace(1859, 60, 60, L'\0');
        model.cursor = 1859;
        ASSERT_EQ(SetParameters("STREOT,EOT=#"), rc::kOk);
        // The length is not used: 0 here, and the buffer is exactly the string's bytes.
        EXPECT_EQ(Call(c.function, c.data, 0, c.position).code, c.code) << c.what;
        EXPECT_EQ(Screen(1859, 3),
                  c.code == rc::kOk ? std::wstring(L"ab") + L'\0' : std::wstring(3, L'\0'))
            << c.what;
    }
    Fresh();
    ASSERT_EQ(SetParameters("STREOT EOT=#"), rc::kOk);
    Outcome found = Call(fn::kSearchPresentationSpace, "Caf\xe9#", 0, 1);
    EXPECT_EQ(found.code, rc::kOk);
    EXPECT_EQ(found.length, kCafe);
    Outcome inField = Call(fn::kSearchField, "ready#", 0, 170);
    EXPECT_EQ(inField.code, rc::kOk);
    EXPECT_EQ(inField.length, kCafe + 5);
}

TEST_F(S3270BridgeFunctions, WaitWaitsForTheHostWithinTheTimeout) {
    struct Case {
        const char* what;
        const char* keys;  // pressed before the Wait
        const char* options;
        bool hostAnswers;  // the host answers while s3270 waits
        std::int32_t code;
        bool waitsOnS3270;
    } cases[] = {
        {"the keyboard free", "", "TWAIT", false, rc::kOk, false},
        {"the host answers in time", "@E", "TWAIT", true, rc::kOk, true},
        {"the host does not answer in time", "@E", "TWAIT", false, rc::kBusy, true},
        {"LWAIT, the host answers", "@E", "LWAIT", true, rc::kOk, true},
        {"LWAIT is bounded all the same", "@E", "LWAIT", false, rc::kBusy, true},
        {"NWAIT does not wait", "@E", "NWAIT", true, rc::kBusy, false},
        {"an operator error does not clear by waiting", "@0@Ux", "TWAIT", true, rc::kInhibited,
         false},
        {"nor under NWAIT", "@0@Ux", "NWAIT", false, rc::kInhibited, false},
    };
    for (const auto& c : cases) {
        Fresh();
        model.pendingHostWrite.reset();
        ASSERT_EQ(SetParameters(c.options), rc::kOk);
        if (*c.keys) Call(fn::kSendKey, c.keys, static_cast<std::int32_t>(std::strlen(c.keys)));
        if (c.hostAnswers) model.pendingHostWrite = FakeS3270::HostWrite{1841, L"Answered"};
        model.actions.clear();
        EXPECT_EQ(Call(fn::kWait, "", 0).code, c.code) << c.what;
        std::vector<std::string> waits = WaitActions();
        ASSERT_EQ(waits.size(), c.waitsOnS3270 ? 1u : 0u) << c.what;
        if (c.waitsOnS3270) {
            EXPECT_NE(waits[0].find(",Unlock)"), std::string::npos) << c.what;
            // The wait leaves room for its answer within the call's 500 ms.
            EXPECT_GT(WaitSeconds(waits[0]), 0.0) << c.what;
            EXPECT_LT(WaitSeconds(waits[0]), 0.5) << c.what;
        }
    }
    Fresh();
    model.hostConnected = false;
    EXPECT_EQ(Call(fn::kWait, "", 0).code, rc::kSystemError);
}

TEST_F(S3270BridgeFunctions, PauseWaitsItsHalfSecondsUnlessTheTimeoutIsShorter) {
    settings.timeout = std::chrono::milliseconds(700);
    Connect();
    EXPECT_EQ(Call(fn::kPause, "", -1).code, rc::kParameterError);
    EXPECT_EQ(Call(fn::kPause, "", 0).code, rc::kOk);
    EXPECT_EQ(Call(fn::kPause, "", 1).code, rc::kOk);
    EXPECT_EQ(Call(fn::kPause, "", 2).code, rc::kSystemError)
        << "a pause that outlasts the timeout ends at the deadline";
    EXPECT_TRUE(model.actions.empty()) << "an uninterruptible pause does not ask s3270";
    ASSERT_EQ(SetParameters("IPAUSE"), rc::kOk);
    EXPECT_EQ(Call(fn::kPause, "", 1).code, rc::kOk) << "no notification started: not interrupted";
    EXPECT_TRUE(model.actions.empty());
}

TEST_F(S3270BridgeFunctions, AnInterruptiblePauseEndsAtAHostUpdate) {
    settings.timeout = std::chrono::milliseconds(1500);
    Connect();
    ASSERT_EQ(SetParameters("IPAUSE"), rc::kOk);
    ASSERT_EQ(Call(fn::kStartHostNotification, "AB", 2).code, rc::kOk);

    model.pendingHostWrite = FakeS3270::HostWrite{1841, L"Answered"};
    EXPECT_EQ(Call(fn::kPause, "", 20).code, rc::kHostUpdated) << "the host writes meanwhile";
    std::vector<std::string> waits = WaitActions();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_NE(waits[0].find(",Output)"), std::string::npos);
    EXPECT_LT(WaitSeconds(waits[0]), 1.5) << "bounded by the timeout, not the pause's 10 s";
    EXPECT_EQ(Call(fn::kPause, "", 20).code, rc::kHostUpdated)
        << "the update stays pending until it is queried";
    EXPECT_EQ(Call(fn::kQueryHostUpdate, "A", 1).code, rc::kPsUpdated);

    settings.timeout = std::chrono::milliseconds(800);
    ASSERT_EQ(Call(fn::kConnect, "A", 1).code, rc::kOk);
    model.actions.clear();
    EXPECT_EQ(Call(fn::kPause, "", 1).code, rc::kOk) << "nothing comes within half a second";
    EXPECT_FALSE(WaitActions().empty());
    EXPECT_EQ(Call(fn::kPause, "", 0).code, rc::kSystemError)
        << "IPAUSE 0 means 20 minutes, cut at the deadline";

    Call(fn::kSendKey, "@E", 2);
    EXPECT_EQ(Call(fn::kPause, "", 20).code, rc::kHostUpdated) << "the OIA changed";
}

TEST_F(S3270BridgeFunctions, HostNotificationReportsEachUpdateOnce) {
    struct Step {
        const char* what;
        int action;  // 0 nothing, 1 a host write, 2 Enter, 3 typing, 4 an operator error, 5 Reset
        std::int32_t code;
    };
    struct Case {
        const char* mode;
        std::vector<Step> steps;
    } cases[] = {
        {"AB",
         {{"nothing yet", 0, rc::kOk},
          {"Enter locks the keyboard", 2, rc::kOiaUpdated},
          {"reported once", 0, rc::kOk},
          {"the host answers", 1, rc::kBothUpdated},
          {"the caller's own typing", 3, rc::kOk},
          {"an operator error", 4, rc::kOiaUpdated},
          {"Reset clears it", 5, rc::kOiaUpdated}}},
        {"AP",
         {{"Enter", 2, rc::kOk}, {"the host answers", 1, rc::kPsUpdated}, {"typing", 3, rc::kOk}}},
        {"AO",
         {{"the host writes, the keyboard stays free", 1, rc::kOk},
          {"Enter", 2, rc::kOiaUpdated},
          {"the host answers", 1, rc::kOiaUpdated}}},
    };
    for (const auto& c : cases) {
        Fresh();
        ASSERT_EQ(Call(fn::kStartHostNotification, c.mode, 2).code, rc::kOk) << c.mode;
        for (const Step& step : c.steps) {
            switch (step.action) {
                case 1:
                    model.Receive({1841, L"Answered"});
                    break;
                case 2:
                    Call(fn::kSendKey, "@E", 2);
                    break;
                case 3:
                    Call(fn::kCopyStringToPresentationSpace, "abc", 3, kInput);
                    break;
                case 4:
                    Call(fn::kSendKey, "@0@Ux", 5);
                    break;
                case 5:
                    Call(fn::kSendKey, "@R", 2);
                    break;
                default:
                    break;
            }
            EXPECT_EQ(Call(fn::kQueryHostUpdate, "A", 1).code, step.code)
                << c.mode << ": " << step.what;
        }
        EXPECT_EQ(Call(fn::kStopHostNotification, "A", 1).code, rc::kOk) << c.mode;
        EXPECT_EQ(Call(fn::kQueryHostUpdate, "A", 1).code, rc::kNotStarted) << c.mode;
    }
}

TEST_F(S3270BridgeFunctions, HostNotificationArguments) {
    struct Case {
        const char* what;
        bool connected;
        std::int32_t function;
        const char* data;
        std::int32_t code;
    } cases[] = {
        {"start, not connected", false, fn::kStartHostNotification, "AB", rc::kOk},
        {"start, the connected session by a blank", true, fn::kStartHostNotification, " P",
         rc::kOk},
        {"start, a blank while not connected", false, fn::kStartHostNotification, " P",
         rc::kNotConnected},
        {"start, another session", true, fn::kStartHostNotification, "BB", rc::kNotConnected},
        {"start, a bad mode", true, fn::kStartHostNotification, "AX", rc::kParameterError},
        {"query, not started", true, fn::kQueryHostUpdate, "A", rc::kNotStarted},
        {"query, another session", true, fn::kQueryHostUpdate, "C", rc::kNotConnected},
        {"stop, not started", true, fn::kStopHostNotification, "A", rc::kNotStarted},
        {"stop, another session", true, fn::kStopHostNotification, "Z", rc::kNotConnected},
    };
    for (const auto& c : cases) {
        Call(fn::kResetSystem, "", 0);
        if (c.connected) Connect();
        EXPECT_EQ(Call(c.function, c.data, 0).code, c.code) << c.what;
    }
    // Reset System stops a notification.
    Fresh();
    ASSERT_EQ(Call(fn::kStartHostNotification, "AB", 2).code, rc::kOk);
    EXPECT_TRUE(bridge.Notifying());
    EXPECT_EQ(Call(fn::kResetSystem, "", 0).code, rc::kOk);
    EXPECT_FALSE(bridge.Notifying());
    EXPECT_FALSE(bridge.Connected());
    EXPECT_EQ(Call(fn::kQueryHostUpdate, "A", 1).code, rc::kNotStarted);
}

TEST_F(S3270BridgeFunctions, CopyOiaShowsWhatTheStatusLineSays) {
    struct Case {
        const char* what;
        const char* keys;
        std::int32_t code;
        std::string inhibited;  // from column 9
        std::string cursor;     // row/column in columns 74-80
        char wrongPlace;        // group 8, byte 3
        char systemWait;        // group 8, byte 4
    } cases[] = {
        {"free", "", rc::kOk, "        ", "024/022", 0, 0},
        {"waiting for the host", "@E", rc::kBusy, "X SYSTEM", "024/022", 0, 0x20},
        // Home goes to the input field, Up to the protected text above it.
        {"an operator error", "@0@Ux", rc::kInhibited, "X PROT  ", "023/020", 0x08, 0},
    };
    for (const auto& c : cases) {
        Fresh();
        model.cursor = 1861;
        if (*c.keys) Call(fn::kSendKey, c.keys, static_cast<std::int32_t>(std::strlen(c.keys)));
        Outcome o = Call(fn::kCopyOia, std::string(103, '#'), 103);
        EXPECT_EQ(o.code, c.code) << c.what;
        ASSERT_EQ(o.data.size(), 103u);
        EXPECT_EQ(o.data[0], '\x01') << c.what;
        EXPECT_EQ(o.data.substr(1, 7), "4     A") << c.what;
        EXPECT_EQ(o.data.substr(9, 8), c.inhibited) << c.what;
        EXPECT_EQ(o.data.substr(74, 7), c.cursor) << c.what;
        EXPECT_EQ(o.data.substr(81, 2), "\x14\x10") << c.what;
        EXPECT_EQ(o.data[90], c.wrongPlace) << c.what;
        EXPECT_EQ(o.data[91], c.systemWait) << c.what;
    }
    Outcome shortBuffer = Call(fn::kCopyOia, std::string(102, '#'), 102);
    EXPECT_EQ(shortBuffer.code, rc::kParameterError);
    EXPECT_EQ(shortBuffer.data, std::string(102, '#'));
}

TEST_F(S3270BridgeFunctions, TheQueries) {
    // Query Sessions and Session Status need no connection: the settings are read as at Connect.
    Outcome sessions = Call(fn::kQuerySessions, std::string(30, '#'), 30);
    EXPECT_EQ(sessions.code, rc::kOk);
    EXPECT_EQ(sessions.length, 1);
    EXPECT_EQ(sessions.data, "AS3270   H" + Word(1920) + std::string(18, '#'));
    Outcome tooSmall = Call(fn::kQuerySessions, std::string(11, '#'), 11);
    EXPECT_EQ(tooSmall.code, rc::kParameterError);
    EXPECT_EQ(tooSmall.length, 1) << "the caller learns how many there are";
    EXPECT_EQ(tooSmall.data, std::string(11, '#'));

    Outcome status = Call(fn::kQuerySessionStatus, "A" + std::string(19, '#'), 20);
    EXPECT_EQ(status.code, rc::kOk);
    EXPECT_EQ(status.data, "AS3270   D\x80" + Word(24) + Word(80) + Word(37) + Z("\0##", 3))
        << "a 3279 with extended attributes, code page 37";
    EXPECT_EQ(Call(fn::kQuerySessionStatus, " " + std::string(17, '#'), 18).code,
              rc::kNotConnected);
    EXPECT_EQ(Call(fn::kQuerySessionStatus, "A" + std::string(16, '#'), 17).code,
              rc::kParameterError);

    Outcome system = Call(fn::kQuerySystem, std::string(35, '#'), 0);
    EXPECT_EQ(system.code, rc::kOk);
    EXPECT_EQ(system.data, "111000000" + std::string(3, '\0') + "UE0100" + std::string(17, '\0'));

    settings.valid = false;
    EXPECT_EQ(Call(fn::kQuerySessions, std::string(12, '#'), 12).code, rc::kSystemError);
    EXPECT_EQ(Call(fn::kConvertPositionOrRowCol, "AP", 0, 1).code, rc::kInvalidSessionId)
        << "no s3270, no session to convert for";
    EXPECT_EQ(Call(fn::kQuerySystem, std::string(35, '#'), 0).code, rc::kOk)
        << "Query System does not ask s3270";
}

TEST_F(S3270BridgeFunctions, ConvertNamesTheSessionAndTheDirection) {
    struct Case {
        const char* data;
        std::int32_t length;
        std::int32_t position;
        std::int32_t code;
        std::int32_t lengthAfter;
    } cases[] = {
        {"AP", 0, 1, 1, 1},      {"AP", 0, 81, 1, 2},
        {"AP", 0, 1919, 79, 24}, {"AP", 9, 0, 0, 0},
        {"AR", 2, 1, 81, 2},     {"AR", 0, 1, 0, 0},
        {"AR", 3, 0, 0, 3},      {"BP", 0, 1, rc::kInvalidSessionId, 0},
        {" P", 0, 1, 1, 1},      {"AX", 0, 1, rc::kInvalidConversion, 0},
    };
    Connect();
    for (const auto& c : cases) {
        Outcome o = Call(fn::kConvertPositionOrRowCol, c.data, c.length, c.position);
        EXPECT_EQ(o.code, c.code) << c.data << " " << c.length << " " << c.position;
        EXPECT_EQ(o.length, c.lengthAfter) << c.data << " " << c.length << " " << c.position;
    }
}

TEST_F(S3270BridgeFunctions, AnS3270ThatStopsAnsweringGivesSystemError) {
    struct Case {
        std::int32_t function;
        std::string data;
        std::int32_t length;
        std::int32_t position;
        std::int32_t code;
    } cases[] = {
        {fn::kWait, "", 0, 0, rc::kSystemError},
        {fn::kCopyPresentationSpaceToString, "########", 8, 1, rc::kSystemError},
        {fn::kQuerySessions, std::string(12, '#'), 12, 0, rc::kSystemError},
        {fn::kCopyOia, std::string(103, '#'), 103, 0, rc::kSystemError},
        {fn::kQueryFieldAttribute, "", 0, 1, rc::kSystemError},
        {fn::kQuerySessionStatus, "A" + std::string(17, '#'), 18, 0, rc::kSystemError},
        {fn::kStartHostNotification, "AB", 2, 0, rc::kSystemError},
        {fn::kSearchField, "x", 1, 1, rc::kSystemError},
        {fn::kFindFieldPosition, "T ", 2, 1, rc::kSystemError},
        {fn::kFindFieldLength, "T ", 2, 1, rc::kSystemError},
        {fn::kCopyStringToField, "x", 1, kInput, rc::kSystemError},
        {fn::kCopyFieldToString, "########", 8, 1, rc::kSystemError},
        {fn::kConvertPositionOrRowCol, "AP", 0, 1, rc::kInvalidSessionId},
    };
    settings.timeout = std::chrono::milliseconds(60);
    Connect();
    for (const auto& c : cases) {
        transport.faults.push_back({Fault::Dribble, ""});
        Outcome o = Call(c.function, c.data, c.length, c.position);
        EXPECT_EQ(o.code, c.code) << c.function;
        // The fixture's buffer holds one zero byte where the data is empty.
        EXPECT_EQ(o.data, c.data.empty() ? std::string(1, '\0') : c.data)
            << c.function << ": nothing written";
        EXPECT_EQ(transport.opened, 0) << c.function;
    }
}

}  // namespace
