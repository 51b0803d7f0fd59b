// Set Session Parameters: which options it takes and what it answers for the others, and what
// each option changes: STREOT and EOT for the functions that read a string, SRCHFROM and
// SRCHBKWD for both searches, ATTRB for the copies. The defaults are what the session did
// before any option existed.
#include <gtest/gtest.h>

#include "tests/native/sim/SessionTestSupport.h"

// The cases name only the parameters they change; GCC 12 warns about the others although they
// keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace sim_testing;
namespace fn = hllapi::fn;
namespace rc = hllapi::rc;
namespace welcome = sim::welcome;

namespace {

struct Parameters : ConnectedSession {
    std::int32_t Set(const std::string& options) {
        return CallWith(session, fn::kSetSessionParameters, options,
                        static_cast<std::int32_t>(options.size()), 0)
            .rc;
    }
};

TEST_F(Parameters, TakesEachOptionItKnowsInAnyCaseAndAnySeparators) {
    using Wait = sim::Parameters::Wait;
    struct Case {
        std::string options;
        sim::Parameters expected;
    } cases[] = {
        {"STRLEN", {}},
        {"STREOT", {.endOfText = true}},
        {"streot,EOT=!", {.endOfText = true, .eot = '!'}},
        {"EOT=,", {.eot = ','}},
        {"STREOT STRLEN", {}},  // the later one wins
        {"SRCHFROM,SRCHBKWD", {.searchFrom = true, .searchBackward = true}},
        {"SRCHFROM SRCHALL SRCHBKWD SRCHFRWD", {}},
        {"ATTRB", {.attributes = true}},
        {"ATTRB NOATTRB", {}},
        {"LWAIT", {.wait = Wait::Long}},
        {"NWAIT", {.wait = Wait::None}},
        {"NOWAIT", {.wait = Wait::None}},
        {"NWAIT,TWAIT", {}},
        {"IPAUSE", {.interruptiblePause = true}},
        {"ipause fpause", {}},
        {" ,, ATTRB ,", {.attributes = true}},
    };
    for (const auto& c : cases) {
        sim::Session fresh;
        Result r = CallWith(fresh, fn::kSetSessionParameters, c.options,
                            static_cast<std::int32_t>(c.options.size()), 0);
        EXPECT_EQ(r.rc, rc::kOk) << c.options;
        EXPECT_EQ(r.length, static_cast<std::int32_t>(c.options.size())) << c.options;
        EXPECT_EQ(fresh.SessionParameters(), c.expected) << c.options;
    }
}

TEST_F(Parameters, AnUnknownOptionGivesTheCountOfValidOnes) {
    struct Case {
        std::string options;
        std::int32_t length;
        std::int32_t valid;
        bool attributesAfter;
    } cases[] = {
        {"ATTRB,BOGUS", 11, 1, true},  // the valid ones are set all the same
        {"BOGUS", 5, 0, false},       {"ATTRB", 4, 0, false},  // only the length is read: "ATTR"
        {"EOT=", 4, 0, false},        {"EOT=ab ATTRB", 12, 1, true},
        {"SRCH ALL", 8, 0, false},    {std::string("ATT\0RB", 6), 6, 0, false},
        {" , ", 3, 0, false},  // nothing to set
        {"ATTRB", 0, 0, false},       {"ATTRB", -5, 0, false},
        {"EOT= ATTRB", 10, 1, true},  // a blank is no EOT character
        {"EOT=  ATTRB", 11, 1, true},
        {"ATTRB", 3565, 0, false},  // longer than any screen: refused unread
    };
    for (const auto& c : cases) {
        sim::Session fresh;
        Result r = CallWith(fresh, fn::kSetSessionParameters, c.options, c.length, 0);
        EXPECT_EQ(r.rc, rc::kParameterError) << c.options;
        EXPECT_EQ(r.length, c.valid) << c.options;
        EXPECT_EQ(fresh.SessionParameters().attributes, c.attributesAfter) << c.options;
    }
}

TEST_F(Parameters, StreotEndsEachStringAtTheEotCharacter) {
    ASSERT_EQ(Set("STREOT,EOT=!"), rc::kOk);
    struct Case {
        const char* what;
        std::int32_t function;
        std::string data;
        int position;
        std::int32_t rc;
        std::int32_t lengthAfter;  // the length passed is 3
    } cases[] = {
        {"search ps", fn::kSearchPresentationSpace, "Welcome!", 1, rc::kOk, 182},
        {"search field", fn::kSearchField, "Welcome!", 1, rc::kOk, 182},
        {"search ps, no eot", fn::kSearchPresentationSpace, std::string(1921, 'W'), 1,
         rc::kParameterError, 3},
        {"search ps, empty", fn::kSearchPresentationSpace, "!Welcome", 1, rc::kParameterError, 3},
        {"copy string", fn::kCopyStringToPresentationSpace, "alice!bob", welcome::kUseridField,
         rc::kOk, 3},
        {"copy string to field", fn::kCopyStringToField, "acct!", welcome::kAccountField, rc::kOk,
         3},
        {"copy string, past the field", fn::kCopyStringToPresentationSpace, "123456789!",
         welcome::kUseridField, rc::kTruncated, 3},
        {"send key", fn::kSendKey, "xy@T!@E", 0, rc::kOk, 3},
        {"send key, 255 before the eot", fn::kSendKey, std::string(255, 'k') + "!", 0, rc::kOk, 3},
        {"send key, 256 before the eot", fn::kSendKey, std::string(256, 'k') + "!", 0,
         rc::kParameterError, 3},
    };
    for (const auto& c : cases) {
        sim::Session fresh;
        ASSERT_EQ(CallWith(fresh, fn::kConnect, "A", 1, 0).rc, 0);
        ASSERT_EQ(CallWith(fresh, fn::kSetSessionParameters, "STREOT,EOT=!", 12, 0).rc, 0);
        Result r = CallWith(fresh, c.function, c.data, 3, c.position);
        EXPECT_EQ(r.rc, c.rc) << c.what;
        EXPECT_EQ(r.length, c.lengthAfter) << c.what;
        if (c.function == fn::kCopyStringToPresentationSpace && c.rc == rc::kOk) {
            EXPECT_EQ(TextAt(fresh, welcome::kUseridField, 6), std::string("alice\0", 6));
        }
        if (c.function == fn::kCopyStringToField) {
            EXPECT_EQ(TextAt(fresh, welcome::kAccountField, 5), std::string("acct\0", 5));
        }
        if (c.function == fn::kSendKey && c.rc == rc::kOk && c.data.size() < 10) {
            EXPECT_EQ(TextAt(fresh, welcome::kUseridField, 2), "xy");
            EXPECT_EQ(fresh.CurrentPanel(), sim::Panel::Welcome) << "@E comes after the eot";
            EXPECT_EQ(fresh.Cursor(), welcome::kAccountField);
        }
    }
}

TEST_F(Parameters, StreotWithTheDefaultEotEndsAtAZeroByte) {
    ASSERT_EQ(Set("STREOT"), rc::kOk);
    Result r = CallWith(session, fn::kSearchPresentationSpace, std::string("Welcome\0", 8), 0, 1);
    EXPECT_EQ(r.rc, rc::kOk);
    EXPECT_EQ(r.length, 182);
    // A null buffer has no string to end, whatever the length says.
    std::int32_t function = fn::kCopyStringToPresentationSpace;
    std::int32_t length = 0;
    std::int32_t position = welcome::kUseridField;
    EXPECT_EQ(session.Call(&function, nullptr, &length, &position), rc::kParameterError);
    // Set Session Parameters itself always reads its length.
    EXPECT_EQ(Set("STRLEN"), rc::kOk);
    EXPECT_FALSE(session.SessionParameters().endOfText);
}

TEST_F(Parameters, SearchFromAndBackward) {
    // "===>" is on row 9, 10 and 24; "(" starts "(any name)" and "(optional)".
    struct Case {
        const char* options;
        std::int32_t function;
        const char* text;
        int position;
        std::int32_t rc;
        std::int32_t found;
    } cases[] = {
        {"SRCHALL", fn::kSearchPresentationSpace, "===>", 1900, rc::kOk, 651},
        {"SRCHALL,SRCHBKWD", fn::kSearchPresentationSpace, "===>", 1, rc::kOk, 1854},
        {"SRCHFROM", fn::kSearchPresentationSpace, "===>", 652, rc::kOk, 731},
        {"SRCHFROM", fn::kSearchPresentationSpace, "===>", 651, rc::kOk, 651},
        {"SRCHFROM", fn::kSearchPresentationSpace, "===>", 1855, rc::kNotFound, 0},
        {"SRCHFROM,SRCHBKWD", fn::kSearchPresentationSpace, "===>", 652, rc::kOk, 1854},
        {"SRCHFROM,SRCHBKWD", fn::kSearchPresentationSpace, "===>", 1855, rc::kNotFound, 0},
        {"SRCHFROM", fn::kSearchPresentationSpace, "S", 1920, rc::kNotFound, 0},
        {"SRCHFROM", fn::kSearchPresentationSpace, "===>", 0, rc::kInvalidPosition, 4},
        {"SRCHFROM", fn::kSearchPresentationSpace, "===>", 1921, rc::kInvalidPosition, 4},
        {"SRCHALL", fn::kSearchPresentationSpace, "===>", 1921, rc::kOk, 651},
        {"SRCHALL", fn::kSearchField, "(", 700, rc::kOk, 666},
        {"SRCHFROM", fn::kSearchField, "a", 700, rc::kNotFound, 0},
        {"SRCHFROM", fn::kSearchField, "n", 668, rc::kOk, 668},
        {"SRCHFROM,SRCHBKWD", fn::kSearchField, "e", 1, rc::kOk, 645},
        {"SRCHALL,SRCHBKWD", fn::kSearchField, "Welcome", 600, rc::kOk, 182},
        {"SRCHFROM,SRCHBKWD", fn::kSearchField, "Welcome", 183, rc::kNotFound, 0},
    };
    for (const auto& c : cases) {
        sim::Session fresh;
        ASSERT_EQ(CallWith(fresh, fn::kConnect, "A", 1, 0).rc, 0);
        ASSERT_EQ(CallWith(fresh, fn::kSetSessionParameters, c.options,
                           static_cast<std::int32_t>(std::string(c.options).size()), 0)
                      .rc,
                  rc::kOk);
        const std::string text = c.text;
        Result r =
            CallWith(fresh, c.function, text, static_cast<std::int32_t>(text.size()), c.position);
        EXPECT_EQ(r.rc, c.rc) << c.options << " " << c.text << " from " << c.position;
        EXPECT_EQ(r.length, c.found) << c.options << " " << c.text << " from " << c.position;
    }
}

TEST_F(Parameters, AttrbShowsAttributeBytesInTheCopies) {
    ASSERT_EQ(SendKeys(session, "x"), 0);  // the userid field is now modified
    ASSERT_EQ(Set("ATTRB"), rc::kOk);
    std::string screen =
        CallWith(session, fn::kCopyPresentationSpace, std::string(1920, '#'), 0, 0).data;
    EXPECT_EQ(static_cast<unsigned char>(screen[0]), 0xE0);
    EXPECT_EQ(static_cast<unsigned char>(screen[welcome::kUseridField - 2]), 0xC1);
    EXPECT_EQ(static_cast<unsigned char>(screen[welcome::kAccountField - 2]), 0xC0);
    EXPECT_EQ(screen[1], 'S');
    Result part =
        CallWith(session, fn::kCopyPresentationSpaceToString, "###", 3, welcome::kCommandField - 1);
    EXPECT_EQ(part.data, std::string("\xC0\0\0", 3));
    // Searches still see attributes as blanks.
    EXPECT_EQ(CallWith(session, fn::kSearchPresentationSpace, " SIMHOST", 8, 1).length, 1);
    ASSERT_EQ(Set("NOATTRB"), rc::kOk);
    EXPECT_EQ(CallWith(session, fn::kCopyPresentationSpace, std::string(1920, '#'), 0, 0).data,
              session.Screen());
}

}  // namespace
