#include <sys/stat.h>

#include <string>

#include "config/settings_folder.hpp"
#include "module/config.hpp"

namespace fs = std::filesystem;

using Saving = SettingsFolder;

namespace {

const TreadGridConfig RECORD{{{"0AB3_0042", 200}}, {{"0AB3_0042", "s"}}, Language::English};
const std::string OLD_CONTENT =
    R"({"thresholds": {}, "key_assignments": {}, "language": "German"})";

}  // namespace

TEST_F(Saving, MissingFileIsCreatedAndNothingElseRemains) {
    ASSERT_TRUE(RECORD.auto_save(settings));
    EXPECT_EQ(TreadGridConfig::load_or_default(settings), RECORD);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"treadgrid_config.json"});
}

TEST_F(Saving, BlockedTemporaryPathLeavesTheOldFileUnchanged) {
    write(settings, OLD_CONTENT);
    // As root a read-only folder would not stop the write; a directory in the way does.
    fs::create_directory(folder / "treadgrid_config.json.tmp");

    EXPECT_FALSE(RECORD.auto_save(settings));
    EXPECT_EQ(read(settings), OLD_CONTENT);
    EXPECT_EQ(folder_entries(),
              (std::vector<std::string>{"treadgrid_config.json", "treadgrid_config.json.tmp"}));
    EXPECT_TRUE(fs::is_directory(folder / "treadgrid_config.json.tmp"));
}

TEST_F(Saving, FailedRenameLeavesNoTemporaryFileBehind) {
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

TEST_F(Saving, SaveThroughASymbolicLinkReplacesTheFileItPointsTo) {
    fs::create_directory(folder / "real");
    write(folder / "real" / "settings.json", OLD_CONTENT);
    fs::create_symlink("real/settings.json", settings);

    ASSERT_TRUE(RECORD.auto_save(settings));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(settings)));
    EXPECT_EQ(fs::read_symlink(settings), "real/settings.json");
    EXPECT_EQ(TreadGridConfig::load_or_default(folder / "real" / "settings.json"), RECORD);
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"real", "treadgrid_config.json"}));
}

TEST_F(Saving, SaveThroughADanglingLinkCreatesItsTarget) {
    fs::create_symlink("elsewhere.json", settings);
    ASSERT_TRUE(RECORD.auto_save(settings));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(settings)));
    EXPECT_EQ(TreadGridConfig::load_or_default(folder / "elsewhere.json"), RECORD);
}

TEST_F(Saving, SaveKeepsThePermissionBits) {
    write(settings, OLD_CONTENT);
    ASSERT_EQ(::chmod(settings.c_str(), 0640), 0);

    ASSERT_TRUE(RECORD.auto_save(settings));
    struct stat info {};
    ASSERT_EQ(::stat(settings.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}
