/*
 * Checks that saving a TreadGridConfig writes a file with one exact byte layout and loads back
 * equal, that a save replaces a longer old file whole, and that a key that is not valid UTF-8
 * makes the save fail and leaves the old file and folder unchanged. The tests run on the
 * SettingsFolder fixture under the name Writing, which supplies the `settings` path and the read,
 * write and folder_entries helpers. The string cases are built with with_key and key_file, so
 * between those cases only the escaped key text differs.
 */
#include <string>

#include "config/settings_folder.hpp"
#include "module/config.hpp"

using Writing = SettingsFolder;

namespace {

struct WriteCase {
    const char* name;
    TreadGridConfig record;
    std::string bytes;
};

// A record with no thresholds, English, and a single key for plate "0AB3_0042", so each escape
// case tests the key text and nothing else.
TreadGridConfig with_key(const std::string& key) {
    return TreadGridConfig{{}, {{"0AB3_0042", key}}, Language::English};
}

// The expected file for a with_key record; written_key is already escaped and quoted JSON, e.g.
// R"("\t")" gives the line `"0AB3_0042": "\t"`.
std::string key_file(const std::string& written_key) {
    return "{\n"
           "  \"thresholds\": {},\n"
           "  \"key_assignments\": {\n"
           "    \"0AB3_0042\": " +
           written_key +
           "\n"
           "  },\n"
           "  \"language\": \"English\"\n"
           "}";
}

}  // namespace

TEST_F(Writing, SavedFileHasTheExactLayoutAndReadsBackUnchanged) {
    const WriteCase cases[] = {
        {"the nine-line example",
         TreadGridConfig{{{"0AB3_0042", 180}}, {{"0AB3_0042", "a"}}, Language::German},
         "{\n"
         "  \"thresholds\": {\n"
         "    \"0AB3_0042\": 180\n"
         "  },\n"
         "  \"key_assignments\": {\n"
         "    \"0AB3_0042\": \"a\"\n"
         "  },\n"
         "  \"language\": \"German\"\n"
         "}"},
        {"empty maps", TreadGridConfig{{}, {}, Language::English},
         "{\n"
         "  \"thresholds\": {},\n"
         "  \"key_assignments\": {},\n"
         "  \"language\": \"English\"\n"
         "}"},
        {"several entries, the maps apart",
         TreadGridConfig{{{"0001_0002", 0}, {"0001_0001", 255}}, {{"X", ""}}, Language::German},
         "{\n"
         "  \"thresholds\": {\n"
         "    \"0001_0001\": 255,\n"
         "    \"0001_0002\": 0\n"
         "  },\n"
         "  \"key_assignments\": {\n"
         "    \"X\": \"\"\n"
         "  },\n"
         "  \"language\": \"German\"\n"
         "}"},
        {"double quote", with_key("\""), key_file(R"("\"")")},
        {"backslash", with_key("\\"), key_file(R"("\\")")},
        {"tab", with_key("\t"), key_file(R"("\t")")},
        {"short escapes", with_key("\b\n\f\r"), key_file(R"("\b\n\f\r")")},
        {"U+0001", with_key("\x01"), key_file(R"("\u0001")")},
        {"U+001F in lower-case hex", with_key("\x1F"), key_file(R"("\u001f")")},
        {"U+0000", with_key(std::string(1, '\0')), key_file(R"("\u0000")")},
        {"DEL stays a byte", with_key("\x7F"), key_file("\"\x7F\"")},
        {"section sign stays UTF-8", with_key("\xC2\xA7"), key_file("\"\xC2\xA7\"")},
        {"slash stays a slash", with_key("/"), key_file(R"("/")")},
        {"escaped plate id", TreadGridConfig{{{"a\"b", 1}}, {}, Language::English},
         "{\n"
         "  \"thresholds\": {\n"
         "    \"a\\\"b\": 1\n"
         "  },\n"
         "  \"key_assignments\": {},\n"
         "  \"language\": \"English\"\n"
         "}"},
    };
    // All cases save to the same path, so each save writes over the file left by the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.record.auto_save(settings));
        EXPECT_EQ(read(settings), c.bytes);
        // Loading must give back the same record, including the empty key text and the key holding
        // a NUL byte.
        EXPECT_EQ(TreadGridConfig::load_or_default(settings), c.record);
    }
}

TEST_F(Writing, SaveReplacesALongerOldFileWhole) {
    // The old file is 10002 bytes; a save that wrote over it without truncating would leave its
    // tail after the new text.
    write(settings, std::string(10000, ' ') + "{}");
    const TreadGridConfig record{{}, {}, Language::German};
    ASSERT_TRUE(record.auto_save(settings));
    // The file must equal what serialize produces for the record, byte for byte.
    EXPECT_EQ(read(settings), *record.serialize());
}

TEST_F(Writing, KeyTextThatIsNotUtf8IsNotSavedAndTheOldFileStays) {
    write(settings, "old");
    // The byte 0xFF never occurs in valid UTF-8, so this record cannot be written.
    const TreadGridConfig record{{}, {{"0AB3_0042", "\xFF"}}, Language::German};
    EXPECT_FALSE(record.auto_save(settings));
    EXPECT_EQ(read(settings), "old");
    // Only the settings file may be in the folder afterwards; no temporary file from the failed
    // save may remain.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"treadgrid_config.json"});
}
