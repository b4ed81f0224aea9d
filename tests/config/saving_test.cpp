/*
 * Platform-neutral saving tests. auto_save must create a missing file and fall back to writing in
 * place when a directory takes the temporary name. It must leave no temporary file behind when it
 * fails or when it finds one left from before.
 */
#include <string>
#include <vector>

#include "config/saving.hpp"

namespace fs = std::filesystem;

TEST_F(Saving, MissingFileIsCreatedAndNothingElseRemains) {
    ASSERT_TRUE(RECORD.auto_save(settings));
    EXPECT_EQ(TreadGridConfig::load_or_default(settings), RECORD);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"treadgrid_config.json"});
}

TEST_F(Saving, TemporaryPathBlockedByADirectoryWritesTheFileInPlace) {
    write(settings, OLD_CONTENT);
    // A directory at the temporary name cannot be used, so the save must leave it and write the
    // settings file itself.
    fs::create_directory(folder / "treadgrid_config.json.tmp");

    ASSERT_TRUE(RECORD.auto_save(settings));
    EXPECT_EQ(TreadGridConfig::load_or_default(settings), RECORD);
    EXPECT_EQ(folder_entries(),
              (std::vector<std::string>{"treadgrid_config.json", "treadgrid_config.json.tmp"}));
    EXPECT_TRUE(fs::is_directory(folder / "treadgrid_config.json.tmp"));
}

TEST_F(Saving, FailedRenameLeavesNoTemporaryFileBehind) {
    // A non-empty directory at the settings path cannot be replaced: the save reports false and
    // the directory's contents stay.
    fs::create_directory(settings);
    write(settings / "inside", "x");

    EXPECT_FALSE(RECORD.auto_save(settings));
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"treadgrid_config.json"});
    EXPECT_EQ(read(settings / "inside"), "x");
}

TEST_F(Saving, LeftOverTemporaryFileDoesNotStopTheSave) {
    write(folder / "treadgrid_config.json.tmp", "cut short");
    ASSERT_TRUE(RECORD.auto_save(settings));
    EXPECT_EQ(TreadGridConfig::load_or_default(settings), RECORD);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"treadgrid_config.json"});
}
