#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "config/saving.hpp"
#include "support/unprivileged_user.hpp"

namespace fs = std::filesystem;

TEST_F(Saving, FolderThatTakesNoNewFileStillGetsItsWritableFileSaved) {
    struct Case {
        const char* name;
        bool through_link;  // the settings path is a link in a writable folder
        bool left_over;     // a temporary file from an earlier save stays in the folder
    };
    const Case cases[] = {
        {"the file itself", false, false},
        {"a link to the file", true, false},
        {"a left-over temporary file beside it", false, true},
    };
    // Root passes every permission check, so the save runs as an ordinary user.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const auto owned_by_user = [](const fs::path& path, mode_t mode) {
        ASSERT_EQ(::chown(path.c_str(), UNPRIVILEGED_UID, UNPRIVILEGED_GID), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = folder / ("home" + std::to_string(number));
        const fs::path locked = folder / ("locked" + std::to_string(number++));
        const fs::path file = locked / "treadgrid_config.json";
        fs::create_directory(home);
        fs::create_directory(locked);
        write(file, OLD_CONTENT);
        owned_by_user(file, 0644);
        if (c.left_over) {
            write(locked / "treadgrid_config.json.tmp", "cut short");
            owned_by_user(locked / "treadgrid_config.json.tmp", 0644);
        }
        fs::path path = file;
        if (c.through_link) {
            path = home / "treadgrid_config.json";
            fs::create_symlink(fs::path("..") / locked.filename() / file.filename(), path);
        }
        owned_by_user(home, 0755);
        owned_by_user(locked, 0555);

        const std::string saved =
            as_unprivileged_user([&] { return RECORD.auto_save(path) ? "saved" : "not saved"; });

        EXPECT_EQ(saved, "saved");
        EXPECT_EQ(TreadGridConfig::load_or_default(path), RECORD);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, UNPRIVILEGED_UID);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        if (c.through_link) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
        }
    }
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
