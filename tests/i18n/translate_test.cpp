/*
 * Checks translate against CURRENT_LANGUAGE, a global that selects German or English text for each
 * TextKey. The fixture puts the global back to German after each test, which is the starting value
 * the first test expects. In between, the tests flip it freely to compare both tables.
 */
#include <gtest/gtest.h>

#include <string>

#include "module/i18n.hpp"

namespace {

// TearDown runs even after a failed expectation, so a test that leaves English set cannot change
// what the next test reads.
class Translate : public ::testing::Test {
  protected:
    void TearDown() override { CURRENT_LANGUAGE = Language::German; }
};

}  // namespace

// translate reads the language on every call, so a change takes effect with the very next call and
// nothing has to be reloaded.
TEST_F(Translate, FollowsTheCurrentLanguageAtOnce) {
    EXPECT_EQ(CURRENT_LANGUAGE, Language::German);
    EXPECT_STREQ(translate(TextKey::Cancel), "Abbrechen");
    CURRENT_LANGUAGE = Language::English;
    EXPECT_STREQ(translate(TextKey::Cancel), "Cancel");
    EXPECT_STREQ(translate(TextKey::Close), "Close");
    CURRENT_LANGUAGE = Language::German;
    EXPECT_STREQ(translate(TextKey::Close), "Schließen");
}

TEST_F(Translate, TextsKeepTheirExactCharacters) {
    struct Case {
        TextKey key;
        const char* german;
        const char* english;
    };
    // Expected strings are byte-exact. Some keys share a text (AssignKey and AssignKeyTitle), and
    // LanguageGerman reads the same in both languages.
    const Case cases[] = {
        {TextKey::Id, "ID", "ID"},
        {TextKey::Activity, "Aktivit\xC3\xA4t", "Activity"},
        {TextKey::Ok, "Okay", "OK"},
        {TextKey::InsertReceiver, "Bitte USB Empf\xC3\xA4nger einstecken...",
         "Please insert USB receiver..."},
        {TextKey::ThresholdLabel, "Schwellenwert: ", "Threshold: "},
        {TextKey::AssignKey, "Taste zuweisen", "Assign Key"},
        {TextKey::AssignKeyTitle, "Taste zuweisen", "Assign Key"},
        {TextKey::InteractiveGames, "\xE2\x80\xA2 Interaktive Spiele",
         "\xE2\x80\xA2 Interactive Games"},
        {TextKey::BrowserWillOpen,
         "Ihr Browser wird ge\xC3\xB6"
         "ffnet...",
         "Your browser will open..."},
        {TextKey::LanguageGerman, "Deutsch", "Deutsch"},
        {TextKey::Close,
         "Schlie\xC3\x9F"
         "en",
         "Close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        CURRENT_LANGUAGE = Language::German;
        EXPECT_STREQ(translate(c.key), c.german);
        CURRENT_LANGUAGE = Language::English;
        EXPECT_STREQ(translate(c.key), c.english);
    }
}

TEST_F(Translate, NoTextUsesTheEllipsisCharacter) {
    // Walks every integer from 0 to Close, so it relies on Close being the last TextKey and on the
    // keys being numbered without gaps.
    for (int key = 0; key <= static_cast<int>(TextKey::Close); ++key) {
        for (Language language : {Language::German, Language::English}) {
            CURRENT_LANGUAGE = language;
            const std::string text = translate(static_cast<TextKey>(key));
            EXPECT_FALSE(text.empty()) << key;
            // The searched byte sequence must appear in no text in either language; texts end in
            // three plain dots instead, as InsertReceiver does above.
            EXPECT_EQ(text.find("\xE2\x80\xA6"), std::string::npos) << key;
        }
    }
}
