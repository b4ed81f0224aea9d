/*
 * Tests how TreadGridConfig::load_or_default turns a settings file into a record: each sample
 * either yields exactly the record it spells out or, on any flaw, the whole default record, never
 * a partial mix. Helper functions build a valid document that differs in a single value. A table
 * pairs each content with its expected record, and the loop writes each content to the fixture's
 * settings path, loads it, and checks that the file bytes stay as written. Further tests cover a
 * path with no readable file and defaults that follow LANG on each call.
 */
#include <optional>
#include <string>

#include "config/settings_folder.hpp"
#include "module/config.hpp"

namespace {

using Thresholds = std::map<std::string, std::uint8_t>;
using Keys = std::map<std::string, std::string>;

// Plate id used as the map key in every expected record; it must match the id spelled inside the
// raw-string documents.
const std::string PLATE = "0AB3_0042";

// Builds a document that is valid except perhaps for the one plate's threshold, so a case's result
// hangs on that value alone; for example, with_threshold("255") reads as a German record with
// threshold 255.
std::string with_threshold(const std::string& value) {
    return R"({"thresholds": {"0AB3_0042": )" + value +
           R"(}, "key_assignments": {}, "language": "German"})";
}

// Same as with_threshold, with the raw JSON text given as the plate's key assignment.
std::string with_key(const std::string& value) {
    return R"({"thresholds": {}, "key_assignments": {"0AB3_0042": )" + value +
           R"(}, "language": "German"})";
}

// Same pattern for the language value; the threshold of 180 makes every accepted record differ
// from the defaults in more than the language.
std::string with_language(const std::string& value) {
    return R"({"thresholds": {"0AB3_0042": 180}, "key_assignments": {}, "language": )" + value +
           "}";
}

// An extra member whose value is nested so deep that the whole file reaches `levels`.
std::string nested(int levels) {
    // The outer object counts as one level, so levels minus one arrays are nested inside it:
    // nested(128) writes 127 opening and 127 closing brackets and reaches 128 levels, while
    // nested(127) reaches 127.
    const int arrays = levels - 1;
    return R"({"extra": )" + std::string(arrays, '[') + std::string(arrays, ']') +
           R"(, "thresholds": {}, "key_assignments": {}, "language": "German"})";
}

// Records read as German never equal the English defaults, so an accepted file is told apart from
// a rejected one even when its maps are empty.
TreadGridConfig german(Thresholds thresholds = {}, Keys keys = {}) {
    return TreadGridConfig{std::move(thresholds), std::move(keys), Language::German};
}

struct ReadCase {
    const char* name;
    std::string content;
    std::optional<TreadGridConfig> expected;  // nothing: the defaults
};

// Built from a count and a character because a "\0" literal turned into std::string stops at the
// zero byte and gives an empty string.
const std::string NUL(1, '\0');

// Holds one of each member; the example record built in the test below is the result it must give.
const std::string EXAMPLE =
    R"({"thresholds": {"0AB3_0042": 180}, "key_assignments": {"0AB3_0042": "a"}, "language": "German"})";

}  // namespace

using Reading = SettingsFolder;

// Accepted cases include white space, another member order, escaped member names, repeated plate
// ids where the later wins, unknown members that are skipped, an array of exactly three values,
// and the language as a one-member object. Rejected cases include comments, a byte-order mark,
// trailing data even after a NUL, non-integer or out-of-range thresholds, wrong types, repeated
// top-level members, 128 levels of nesting and invalid UTF-8 anywhere.
TEST_F(Reading, FileGivesTheRecordOrTheDefaultsAsAWhole) {
    // An empty optional stands for the defaults, which the loop fills in.
    const std::optional<TreadGridConfig> defaults;
    const auto example = german({{PLATE, 180}}, {{PLATE, "a"}});
    const ReadCase cases[] = {
        {"the example", EXAMPLE, example},
        {"white space around the value", " \t\r\n" + EXAMPLE + "\n\n", example},
        {"members in another order",
         R"({"language": "German", "key_assignments": {"0AB3_0042": "a"}, "thresholds": {"0AB3_0042": 180}})",
         example},
        {"member names compared after unescaping",
         R"({"\u0074hresholds": {}, "key_assignments": {}, "language": "German"})", german()},
        {"empty file", "", defaults},
        {"white space only", " \n\t\r ", defaults},
        {"byte-order mark", "\xEF\xBB\xBF" + EXAMPLE, defaults},
        {"trailing line comment", EXAMPLE + " // saved", defaults},
        {"trailing block comment", EXAMPLE + " /* saved */", defaults},
        {"a second value", EXAMPLE + " {}", defaults},
        {"a bare value", "\"German\"", defaults},
        {"threshold 0", with_threshold("0"), german({{PLATE, 0}})},
        {"threshold 255", with_threshold("255"), german({{PLATE, 255}})},
        {"threshold 256", with_threshold("256"), defaults},
        {"threshold -1", with_threshold("-1"), defaults},
        {"threshold -0", with_threshold("-0"), defaults},
        {"threshold 180.0", with_threshold("180.0"), defaults},
        {"threshold 1e2", with_threshold("1e2"), defaults},
        {"threshold 01", with_threshold("01"), defaults},
        {"threshold above 64 bits", with_threshold("18446744073709551616"), defaults},
        {"threshold as a string", with_threshold("\"180\""), defaults},
        {"threshold null", with_threshold("null"), defaults},
        {"thresholds as an array",
         R"({"thresholds": [], "key_assignments": {}, "language": "German"})", defaults},
        {"plate id twice in thresholds: the later wins",
         R"({"thresholds": {"0AB3_0042": 10, "0AB3_0042": 20}, "key_assignments": {}, "language": "German"})",
         german({{PLATE, 20}})},
        {"plate id twice in key_assignments: the later wins",
         R"({"thresholds": {}, "key_assignments": {"0AB3_0042": "a", "0AB3_0042": "b"}, "language": "German"})",
         german({}, {{PLATE, "b"}})},
        {"empty and escaped key texts", with_key(R"("a\"\\\t\u0001\u00a7")"),
         german({}, {{PLATE, "a\"\\\t\x01\xC2\xA7"}})},
        {"empty key text", with_key(R"("")"), german({}, {{PLATE, ""}})},
        {"key text as a number", with_key("1"), defaults},
        {"key text null", with_key("null"), defaults},
        {"language twice",
         R"({"thresholds": {}, "key_assignments": {}, "language": "German", "language": "German"})",
         defaults},
        {"thresholds twice",
         R"({"thresholds": {}, "thresholds": {}, "key_assignments": {}, "language": "German"})",
         defaults},
        {"a member missing", R"({"thresholds": {}, "key_assignments": {}})", defaults},
        {"a member named in another case",
         R"({"Thresholds": {}, "thresholds": {}, "key_assignments": {}, "language": "German"})",
         german()},
        {"an extra member with a nested value",
         R"({"thresholds": {}, "extra": {"a": [1, -2.5e3, null, true, {"b": {}}]}, "extra": 0, )"
         R"("key_assignments": {}, "language": "German"})",
         german()},
        {"an array of three", R"([{"0AB3_0042": 180}, {"0AB3_0042": "a"}, "German"])", example},
        {"an array of two", R"([{"0AB3_0042": 180}, {"0AB3_0042": "a"}])", defaults},
        {"an array of four", R"([{"0AB3_0042": 180}, {"0AB3_0042": "a"}, "German", 1])", defaults},
        {"127 levels of nesting", nested(127), german()},
        {"128 levels of nesting", nested(128), defaults},
        {"English", with_language(R"("English")"),
         TreadGridConfig{{{PLATE, 180}}, {}, Language::English}},
        {"English escaped", with_language(R"("\u0045nglish")"),
         TreadGridConfig{{{PLATE, 180}}, {}, Language::English}},
        {"English as an object", with_language(" { \"English\" :\r\n\tnull } "),
         TreadGridConfig{{{PLATE, 180}}, {}, Language::English}},
        {"German as an object", with_language(R"({"German": null})"), german({{PLATE, 180}})},
        {"object with the name twice", with_language(R"({"German": null, "German": null})"),
         defaults},
        {"object with two names", with_language(R"({"German": null, "English": null})"), defaults},
        {"object with a value", with_language(R"({"English": 0})"), defaults},
        {"empty object", with_language("{}"), defaults},
        {"english in lower case", with_language(R"("english")"), defaults},
        {"the number 1", with_language("1"), defaults},
        {"invalid UTF-8 in a key text", with_key("\"\xFF\""), defaults},
        {"invalid UTF-8 in a plate id",
         "{\"thresholds\": {\"\xC3\": 1}, \"key_assignments\": {}, \"language\": \"German\"}",
         defaults},
        {"overlong UTF-8 in a skipped member",
         "{\"x\": \"\xC0\xAF\", \"thresholds\": {}, \"key_assignments\": {}, \"language\": "
         "\"German\"}",
         defaults},
        {"UTF-8 encoded surrogate", with_key("\"\xED\xA0\x80\""), defaults},
        {"unpaired surrogate escape", with_key(R"("\ud800")"), defaults},
        {"non-ASCII byte outside a string", EXAMPLE + "\xC2\xA0", defaults},
        {"a NUL after the value", EXAMPLE + NUL, defaults},
        {"a second value after a NUL", EXAMPLE + NUL + " {}", defaults},
        {"bytes that are not UTF-8 after a NUL", EXAMPLE + NUL + "\xFF\xFE", defaults},
        {"non-ASCII key text", with_key("\"\xC2\xA7\""), german({}, {{PLATE, "\xC2\xA7"}})},
    };
    // Every case reuses the same settings path, and each write replaces the previous content.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(settings, c.content);
        const TreadGridConfig read = TreadGridConfig::load_or_default(settings);
        // The defaults are empty maps and English, the language the fixture's LANG gives.
        const TreadGridConfig expected =
            c.expected ? *c.expected : TreadGridConfig{{}, {}, Language::English};
        EXPECT_EQ(read, expected);
        // The local named read hides the fixture's read helper, so the call goes through this;
        // loading must never rewrite the file, even when it rejects it.
        EXPECT_EQ(this->read(settings), c.content) << "the file must stay untouched";
    }
}

// First the path names nothing and loading must not create it; then it names a directory, which
// cannot be read as a file and must stay a directory.
TEST_F(Reading, PathThatIsNoReadableFileGivesTheDefaultsAndWritesNothing) {
    const TreadGridConfig defaults{{}, {}, Language::English};

    EXPECT_EQ(TreadGridConfig::load_or_default(settings), defaults);
    EXPECT_FALSE(std::filesystem::exists(settings));

    std::filesystem::create_directory(settings);
    EXPECT_EQ(TreadGridConfig::load_or_default(settings), defaults);
    EXPECT_TRUE(std::filesystem::is_directory(settings));
}

// The defaults are not cached: changing LANG between two loads of the missing file changes the
// language they give.
TEST_F(Reading, DefaultsTakeTheLanguageDetectedEachTime) {
    environment.set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(TreadGridConfig::load_or_default(settings).language, Language::German);
    environment.set("LANG", "en_GB.UTF-8");
    EXPECT_EQ(TreadGridConfig::load_or_default(settings).language, Language::English);
}
