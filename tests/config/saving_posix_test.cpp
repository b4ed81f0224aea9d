#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "config/saving.hpp"
#include "platform/file_open_posix.hpp"
#include "support/unprivileged_user.hpp"

namespace fs = std::filesystem;

namespace {

// While it lives, a file that is not there yet (the temporary one beside the settings) cannot
// be created: its open fails with the given reason. Files already there open as usual.
class NewFilesFail {
  public:
    explicit NewFilesFail(int error) {
        error_ = error;
        open_for_writing = open_failing_new_files;
    }
    NewFilesFail(const NewFilesFail&) = delete;
    NewFilesFail& operator=(const NewFilesFail&) = delete;
    ~NewFilesFail() { open_for_writing = saved_; }

  private:
    static int open_failing_new_files(const char* path, int flags, mode_t mode) {
        if (::access(path, F_OK) != 0) {
            errno = error_;
            return -1;
        }
        return ::open(path, flags, mode);
    }

    static inline int error_ = 0;
    OpenFunction saved_ = open_for_writing;
};

}  // namespace

// Where the folder refuses the temporary file, the old file may still be written in place;
// where the disk fails it, the old file is kept, for written in place it could be cut.
TEST_F(Saving, TemporaryFileThatCannotBeCreatedWritesInPlaceOnlyWhereTheFolderRefusesIt) {
    struct Case {
        const char* name;
        int error;
        bool in_place;
    };
    const Case cases[] = {
        {"not permitted", EPERM, true}, {"read-only file system", EROFS, true},
        {"no space", ENOSPC, false},    {"quota", EDQUOT, false},
        {"I/O error", EIO, false},
    };
    const std::string new_content = RECORD.serialize().value();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(settings, OLD_CONTENT);
        bool saved = false;
        {
            const NewFilesFail failing(c.error);
            saved = RECORD.auto_save(settings);
        }
        EXPECT_EQ(saved, c.in_place);
        EXPECT_EQ(read(settings), c.in_place ? new_content : OLD_CONTENT);
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"treadgrid_config.json"});
    }
}

TEST_F(Saving, TemporaryNameTooLongForTheFolderWritesTheFileInPlace) {
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 5);
    // The longest name the folder takes: the temporary name beside it is too long.
    const std::string name = std::string(static_cast<std::size_t>(longest) - 5, 'n') + ".json";
    write(folder / name, OLD_CONTENT);

    ASSERT_TRUE(RECORD.auto_save(folder / name));
    EXPECT_EQ(read(folder / name), RECORD.serialize().value());
    EXPECT_EQ(folder_entries(), std::vector<std::string>{name});
}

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
        EXPECT_EQ(read(file), RECORD.serialize().value());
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
