/*
 * Checks are_required_keys_configured against a table of key assignments. It must be true only
 * when each of a, s, d and f is the whole text of some assignment, in either case, whatever the
 * plate ids or the other keys.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ui/bottom_bar.hpp"

namespace {

struct RequiredKeysCase {
    const char* name;
    std::map<std::string, std::string> key_assignments;
    bool configured;
};

TEST(RequiredKeys, EachOfASDFMustBeAWholeKeyTextInAnyCase) {
    const std::vector<RequiredKeysCase> cases = {
        {"lower case",
         {{"0001_0001", "a"}, {"0001_0002", "s"}, {"0001_0003", "d"}, {"0001_0004", "f"}},
         true},
        {"upper case",
         {{"0001_0001", "A"}, {"0001_0002", "S"}, {"0001_0003", "D"}, {"0001_0004", "F"}},
         true},
        {"among other keys",
         {{"1_1", "x"}, {"1_2", "f"}, {"1_3", "D"}, {"1_4", "s"}, {"1_5", "a"}},
         true},
        {"all four in one text", {{"0001_0001", "asdf"}}, false},
        {"a, s and d only", {{"0001_0001", "a"}, {"0001_0002", "s"}, {"0001_0003", "d"}}, false},
        {"longer text beginning with f",
         {{"1_1", "a"}, {"1_2", "s"}, {"1_3", "d"}, {"1_4", "fx"}},
         false},
        {"empty key text", {{"1_1", "a"}, {"1_2", "s"}, {"1_3", "d"}, {"1_4", ""}}, false},
        {"long s is not s", {{"1_1", "a"}, {"1_2", "\u017F"}, {"1_3", "d"}, {"1_4", "f"}}, false},
        {"no assignments", {}, false},
    };
    // Every case shares one EXPECT, so SCOPED_TRACE names the failing one; a fresh config per case
    // keeps assignments from carrying over.
    for (const RequiredKeysCase& c : cases) {
        SCOPED_TRACE(c.name);
        TreadGridConfig config;
        config.key_assignments = c.key_assignments;
        EXPECT_EQ(are_required_keys_configured(config), c.configured);
    }
}

}  // namespace
