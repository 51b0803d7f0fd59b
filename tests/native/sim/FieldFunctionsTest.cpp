// Query Field Attribute, Search Field, Find Field Position and Length, Copy String to Field and
// Copy Field to String: on the welcome screen's fields, at the screen's edges, on the answer
// screen's field of no positions, and on the unformatted screen Clear leaves.
#include <gtest/gtest.h>

#include "tests/native/sim/SessionTestSupport.h"

using namespace sim_testing;
namespace fn = hllapi::fn;
namespace rc = hllapi::rc;
namespace welcome = sim::welcome;

namespace {

// The welcome screen's attributes: 1 (protected title and text), 655 userid, 664 protected,
// 735 account, 744 protected, 1859 command field to the end of the screen.
constexpr int kUserid = welcome::kUseridField;
constexpr int kCommand = welcome::kCommandField;

struct OnAnswerScreen : ConnectedSession {
    void SetUp() override {
        ConnectedSession::SetUp();
        ASSERT_EQ(SendKeys(session, "@E"), 0);
        ASSERT_EQ(session.CurrentPanel(), sim::Panel::Answer);
    }
};

struct OnClearedScreen : ConnectedSession {
    void SetUp() override {
        ConnectedSession::SetUp();
        ASSERT_EQ(SendKeys(session, "@C"), 0);
        ASSERT_EQ(session.CurrentPanel(), sim::Panel::Cleared);
    }
};

using QueryFieldAttribute = ConnectedSession;
using SearchField = ConnectedSession;
using FindField = ConnectedSession;
using CopyStringToField = ConnectedSession;
using CopyFieldToString = ConnectedSession;

TEST_F(QueryFieldAttribute, GivesTheAttributeOfTheFieldHoldingThePosition) {
    struct Case {
        int position;
        std::int32_t rc;
        std::int32_t attribute;  // the length after the call
    } cases[] = {
        {1, rc::kOk, 0xE0},  // an attribute is its own field's
        {2, rc::kOk, 0xE0},
        {kUserid - 1, rc::kOk, 0xC0},  // the userid field's attribute
        {kUserid, rc::kOk, 0xC0},
        {kUserid + 8, rc::kOk, 0xE0},  // the attribute ending it
        {1920, rc::kOk, 0xC0},
        {0, rc::kInvalidPosition, -9},
        {1921, rc::kInvalidPosition, -9},
        {-1, rc::kInvalidPosition, -9},
    };
    for (const Case& c : cases) {
        Result r = CallWith(session, fn::kQueryFieldAttribute, "", -9, c.position);
        EXPECT_EQ(r.rc, c.rc) << c.position;
        EXPECT_EQ(r.length, c.attribute) << c.position;
    }
}

TEST_F(QueryFieldAttribute, ShowsAFieldTypedIntoUntilTheHostSendsAScreen) {
    ASSERT_EQ(SendKeys(session, "x"), 0);
    EXPECT_EQ(CallWith(session, fn::kQueryFieldAttribute, "", 0, kUserid + 3).length, 0xC1);
    EXPECT_EQ(CallWith(session, fn::kQueryFieldAttribute, "", 0, welcome::kAccountField).length,
              0xC0);
    ASSERT_EQ(CallWith(session, fn::kCopyStringToField, "acct", 4, welcome::kAccountField).rc, 0);
    EXPECT_EQ(CallWith(session, fn::kQueryFieldAttribute, "", 0, welcome::kAccountField).length,
              0xC1);
    ASSERT_EQ(SendKeys(session, "@3"), 0);
    EXPECT_EQ(CallWith(session, fn::kQueryFieldAttribute, "", 0, kUserid).length, 0xC0);
}

TEST_F(OnClearedScreen, FieldFunctionsFindNoFields) {
    struct Case {
        const char* what;
        std::int32_t function;
        std::string data;
        std::int32_t length;
        int position;
        std::int32_t rc;
        std::int32_t lengthAfter;
    } cases[] = {
        {"query attribute", fn::kQueryFieldAttribute, "", 5, 1, rc::kNotFound, 0},
        {"query attribute, 1920", fn::kQueryFieldAttribute, "", 5, 1920, rc::kNotFound, 0},
        {"search field", fn::kSearchField, std::string(3, '\0'), 3, 1, rc::kNotFound, 0},
        {"field position", fn::kFindFieldPosition, "T ", 5, 1, rc::kNotFound, 0},
        {"field length", fn::kFindFieldLength, "N ", 5, 1920, rc::kNotFound, 0},
        {"copy to field", fn::kCopyStringToField, "abc", 3, 1, rc::kNotFound, 3},
        {"copy field", fn::kCopyFieldToString, "abc", 3, 1, rc::kNotFound, 3},
        // The position is checked before the screen is.
        {"field length, position 0", fn::kFindFieldLength, "T ", 5, 0, rc::kInvalidPosition, 5},
    };
    const std::string screen = session.Screen();
    for (const auto& c : cases) {
        Result r = CallWith(session, c.function, c.data, c.length, c.position);
        EXPECT_EQ(r.rc, c.rc) << c.what;
        EXPECT_EQ(r.length, c.lengthAfter) << c.what;
        EXPECT_EQ(r.data, c.data) << c.what;
    }
    EXPECT_EQ(session.Screen(), screen);
}

TEST_F(SearchField, SearchesOnlyTheFieldHoldingThePosition) {
    struct Case {
        std::string text;
        int position;
        std::int32_t rc;
        std::int32_t found;
    } cases[] = {
        {"Welcome", 1, rc::kOk, 182},    // from the field's attribute
        {"Welcome", 654, rc::kOk, 182},  // its last position
        {"SIMHOST", 2, rc::kOk, 2},      // its first position
        {"(any name)", 182, rc::kNotFound, 0},
        {"(any name)", 664, rc::kOk, 666},
        {"(any name)", 734, rc::kOk, 666},
        // A field's text does not run on into the next field.
        {"===>", kUserid, rc::kNotFound, 0},
        {std::string(8, '\0'), kUserid, rc::kOk, kUserid},
        {std::string(9, '\0'), kUserid, rc::kNotFound, 0},
        {std::string(61, '\0'), 1920, rc::kOk, kCommand},
        {"x", 0, rc::kInvalidPosition, 1},
        {"x", 1921, rc::kInvalidPosition, 1},
    };
    for (const auto& c : cases) {
        Result r = CallWith(session, fn::kSearchField, c.text,
                            static_cast<std::int32_t>(c.text.size()), c.position);
        EXPECT_EQ(r.rc, c.rc) << c.text << " at " << c.position;
        if (c.rc != rc::kInvalidPosition) {
            EXPECT_EQ(r.length, c.found) << c.text << " at " << c.position;
        }
    }
    for (std::int32_t length : {0, -1}) {
        EXPECT_EQ(CallWith(session, fn::kSearchField, "Welcome", length, 1).rc,
                  rc::kParameterError);
    }
}

TEST_F(FindField, CodesFindFieldsAroundTheScreen) {
    struct Case {
        const char* code;
        int position;
        std::int32_t rc;
        std::int32_t fieldPosition;
        std::int32_t fieldLength;
    } cases[] = {
        {"T ", kUserid, rc::kOk, kUserid, 8},
        {"  ", kUserid + 7, rc::kOk, kUserid, 8},
        {"T ", kUserid - 1, rc::kOk, kUserid, 8},  // the attribute: the field it starts
        {"T ", 1, rc::kOk, 2, 653},
        {"T ", 1920, rc::kOk, kCommand, 61},
        {"N ", kUserid, rc::kOk, 665, 70},
        {"P ", kUserid, rc::kOk, 2, 653},
        {"NU", kUserid, rc::kOk, welcome::kAccountField, 8},
        {"NP", kUserid, rc::kOk, 665, 70},
        {"PP", kUserid, rc::kOk, 2, 653},
        {"PU", kUserid, rc::kOk, kCommand, 61},  // around the start of the screen
        {"NU", 1920, rc::kOk, kUserid, 8},       // around the end
        {"N ", 1920, rc::kOk, 2, 653},
        {"PU", 1, rc::kOk, kCommand, 61},
        {"NU", kCommand, rc::kOk, kUserid, 8},
        {"XX", 1, rc::kParameterError, -3, -3},
        {"t ", 1, rc::kParameterError, -3, -3},
        {"N", 1, rc::kParameterError, -3, -3},  // the second byte is its zero
        {"T ", 0, rc::kInvalidPosition, -3, -3},
        {"T ", 1921, rc::kInvalidPosition, -3, -3},
    };
    for (const auto& c : cases) {
        std::string code(c.code, 2);
        Result where = CallWith(session, fn::kFindFieldPosition, code, -3, c.position);
        EXPECT_EQ(where.rc, c.rc) << c.code << " at " << c.position;
        EXPECT_EQ(where.length, c.fieldPosition) << c.code << " at " << c.position;
        Result size = CallWith(session, fn::kFindFieldLength, code, -3, c.position);
        EXPECT_EQ(size.rc, c.rc) << c.code << " at " << c.position;
        EXPECT_EQ(size.length, c.fieldLength) << c.code << " at " << c.position;
    }
}

TEST_F(OnAnswerScreen, AFieldOfNoPositionsAndNoOtherFieldOfAKind) {
    // Attributes at 1, 81, 82 (all protected) and 1859 (the command field).
    struct Case {
        std::int32_t function;
        std::string data;
        int position;
        std::int32_t rc;
        std::int32_t length;
    } cases[] = {
        {fn::kFindFieldPosition, "T ", 81, rc::kZeroLengthField, 0},
        {fn::kFindFieldLength, "T ", 81, rc::kZeroLengthField, 0},
        {fn::kFindFieldLength, "N ", 80, rc::kZeroLengthField, 0},
        {fn::kFindFieldLength, "N ", 81, rc::kOk, 1859 - 82 - 1},
        {fn::kFindFieldPosition, "PP", 83, rc::kZeroLengthField, 0},
        // The only unprotected field: none other of its kind.
        {fn::kFindFieldPosition, "NU", 1900, rc::kNotFound, 0},
        {fn::kFindFieldPosition, "PU", 1900, rc::kNotFound, 0},
        {fn::kFindFieldPosition, "NU", 2, rc::kOk, 1860},
        {fn::kCopyStringToField, "abc", 81, rc::kZeroLengthField, 3},
        {fn::kCopyFieldToString, "abc", 81, rc::kZeroLengthField, 3},
        {fn::kQueryFieldAttribute, "", 81, rc::kOk, 0xE0},
    };
    for (const auto& c : cases) {
        Result r = CallWith(
            session, c.function, c.data,
            c.function == fn::kCopyStringToField || c.function == fn::kCopyFieldToString ? 3 : -1,
            c.position);
        EXPECT_EQ(r.rc, c.rc) << c.function << " " << c.data << " at " << c.position;
        EXPECT_EQ(r.length, c.length) << c.function << " " << c.data << " at " << c.position;
    }
}

TEST_F(CopyStringToField, WritesFromTheStartOfTheField) {
    Result r = CallWith(session, fn::kCopyStringToField, "bob", 3, kUserid + 5);
    EXPECT_EQ(r.rc, rc::kOk);
    EXPECT_EQ(TextAt(session, kUserid, 8), std::string("bob\0\0\0\0\0", 8));
    EXPECT_EQ(session.Cursor(), kUserid) << "the cursor stays";
    // On the attribute: the field it starts.
    EXPECT_EQ(CallWith(session, fn::kCopyStringToField, "acct", 4, welcome::kAccountField - 1).rc,
              rc::kOk);
    EXPECT_EQ(TextAt(session, welcome::kAccountField, 4), "acct");
    // The command field runs to the end of the screen.
    EXPECT_EQ(CallWith(session, fn::kCopyStringToField, std::string(61, 'z'), 61, 1920).rc,
              rc::kOk);
    EXPECT_EQ(TextAt(session, kCommand, 61), std::string(61, 'z'));
}

TEST_F(CopyStringToField, RefusesOrCutsAsTheFieldSays) {
    struct Case {
        const char* what;
        std::string text;
        std::int32_t length;
        int position;
        std::int32_t rc;
        std::string userid;  // the userid field after the call
    } cases[] = {
        {"longer than the field", "123456789", 9, kUserid, rc::kTruncated, "12345678"},
        {"exactly the field", "12345678", 8, kUserid + 7, rc::kOk, "12345678"},
        {"only length bytes", "abcdef", 2, kUserid, rc::kOk, std::string("ab\0\0\0\0\0\0", 8)},
        {"protected text", "abc", 3, 182, rc::kInhibited, std::string(8, '\0')},
        {"a protected attribute", "abc", 3, 1, rc::kInhibited, std::string(8, '\0')},
        {"position 0", "abc", 3, 0, rc::kInvalidPosition, std::string(8, '\0')},
        {"position 1921", "abc", 3, 1921, rc::kInvalidPosition, std::string(8, '\0')},
        {"length 0", "abc", 0, kUserid, rc::kParameterError, std::string(8, '\0')},
        {"negative length", "abc", -1, kUserid, rc::kParameterError, std::string(8, '\0')},
    };
    for (const auto& c : cases) {
        sim::Session fresh;
        ASSERT_EQ(CallWith(fresh, fn::kConnect, "A", 1, 0).rc, 0);
        const std::string before = fresh.Screen();
        Result r = CallWith(fresh, fn::kCopyStringToField, c.text, c.length, c.position);
        EXPECT_EQ(r.rc, c.rc) << c.what;
        EXPECT_EQ(TextAt(fresh, kUserid, 8), c.userid) << c.what;
        if (c.rc != rc::kOk && c.rc != rc::kTruncated) {
            EXPECT_EQ(fresh.Screen(), before) << c.what;
        }
    }
}

TEST_F(CopyStringToField, ALockedKeyboardTakesNothing) {
    ASSERT_EQ(CallWith(session, fn::kSetCursor, "", 0, 182).rc, rc::kOk);
    ASSERT_EQ(SendKeys(session, "x"), rc::kInhibited);
    ASSERT_TRUE(session.KeyboardLocked());
    EXPECT_EQ(CallWith(session, fn::kCopyStringToField, "abc", 3, kUserid).rc, rc::kInhibited);
    EXPECT_EQ(TextAt(session, kUserid, 3), std::string(3, '\0'));
}

TEST_F(CopyFieldToString, CopiesTheFieldFromItsStart) {
    ASSERT_EQ(CallWith(session, fn::kCopyStringToField, "alice", 5, kUserid).rc, rc::kOk);
    struct Case {
        int position;
        std::int32_t length;
        std::int32_t rc;
        std::string copied;  // the buffer after the call, of length + 2 '#' bytes before it
        std::int32_t lengthAfter;  // the bytes copied; unchanged when nothing is
    } cases[] = {
        {kUserid + 4, 8, rc::kOk, std::string("alice\0\0\0##", 10), 8},
        // A buffer larger than the field gets the field, and the length says how much.
        {kUserid - 1, 10, rc::kTruncated, std::string("alice\0\0\0####", 12), 8},
        {kUserid, 3, rc::kTruncated, "ali##", 3},
        {1920, 61, rc::kOk, std::string(61, '\0') + "##", 61},
        {1, 7, rc::kTruncated, "SIMHOST##", 7},
        {0, 8, rc::kInvalidPosition, std::string(10, '#'), 8},
        {1921, 8, rc::kInvalidPosition, std::string(10, '#'), 8},
        {kUserid, 0, rc::kParameterError, "##", 0},
        {kUserid, -8, rc::kParameterError, "", -8},
    };
    for (const auto& c : cases) {
        const std::size_t size =
            static_cast<std::size_t>(c.length > 0 ? c.length + 2 : 0) + (c.length == 0 ? 2 : 0);
        Result r =
            CallWith(session, fn::kCopyFieldToString, std::string(size, '#'), c.length, c.position);
        EXPECT_EQ(r.rc, c.rc) << c.position << " length " << c.length;
        EXPECT_EQ(r.data, c.copied) << c.position << " length " << c.length;
        EXPECT_EQ(r.length, c.lengthAfter) << c.position << " length " << c.length;
    }
}

TEST_F(CopyFieldToString, AttributesAreNotInAField) {
    // ATTRB changes nothing inside a field: its bytes are characters.
    ASSERT_EQ(CallWith(session, fn::kSetSessionParameters, "ATTRB", 5, 0).rc, rc::kOk);
    Result r = CallWith(session, fn::kCopyFieldToString, std::string(653, '#'), 653, 2);
    EXPECT_EQ(r.rc, rc::kOk);
    EXPECT_EQ(r.data, session.Screen().substr(1, 653));
}

}  // namespace
