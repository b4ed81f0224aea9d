#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "config/saving.hpp"
#include "platform/files/file_open_posix.hpp"
#include "support/forked_child.hpp"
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

// While it lives, each open of a temporary file runs a step just before or just after it, as
// another program that got there first or at once would.
class AroundTemporaryOpen {
  public:
    AroundTemporaryOpen(std::function<void(const char*)> before,
                        std::function<void(const char*)> after) {
        before_ = std::move(before);
        after_ = std::move(after);
        open_for_writing = open_with_steps;
    }
    AroundTemporaryOpen(const AroundTemporaryOpen&) = delete;
    AroundTemporaryOpen& operator=(const AroundTemporaryOpen&) = delete;
    ~AroundTemporaryOpen() {
        open_for_writing = saved_;
        before_ = after_ = nullptr;
    }

  private:
    static int open_with_steps(const char* path, int flags, mode_t mode) {
        const bool temporary = fs::path(path).extension() == ".tmp";
        if (temporary && before_) before_(path);
        const int fd = ::open(path, flags, mode);
        if (temporary && fd >= 0 && after_) after_(path);
        return fd;
    }

    static inline std::function<void(const char*)> before_;
    static inline std::function<void(const char*)> after_;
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
        // A mode the creation of a new file would not give: the save copies it.
        write(file, OLD_CONTENT);
        owned_by_user(file, 0640);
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
        EXPECT_EQ(info.st_mode & 07777, 0640u);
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

// A link at the temporary name is someone else's, whether it was there before the save or came
// between the save's look at the name and its open: the settings file is written in place, and
// neither the link nor the file it points to is touched.
TEST_F(Saving, LinkAtTheTemporaryNameIsNeverWrittenThroughNorRemoved) {
    struct Case {
        const char* name;
        bool dangling;    // the link points to no file
        bool at_the_open; // planted as the save opens the name, not before the save
    };
    const Case cases[] = {
        {"to a file, planted before", false, false},
        {"to a file, planted at the open", false, true},
        {"dangling, planted before", true, false},
        {"dangling, planted at the open", true, true},
    };
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path pointed_to = elsewhere / "other.json";
    const fs::path link = folder / "treadgrid_config.json.tmp";
    const std::string new_content = RECORD.serialize().value();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& path : {settings, link, pointed_to}) fs::remove(path);
        write(settings, OLD_CONTENT);
        if (!c.dangling) write(pointed_to, "someone else's");
        const auto plant = [&](const char*) { fs::create_symlink(pointed_to, link); };
        bool saved = false;
        if (c.at_the_open) {
            const AroundTemporaryOpen planting(plant, nullptr);
            saved = RECORD.auto_save(settings);
        } else {
            plant(nullptr);
            saved = RECORD.auto_save(settings);
        }

        EXPECT_TRUE(saved);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings)));
        EXPECT_EQ(read(settings), new_content);
        std::error_code error;
        EXPECT_EQ(fs::read_symlink(link, error), pointed_to) << "the link is gone";
        if (c.dangling) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(pointed_to)));
        } else {
            EXPECT_EQ(read(pointed_to), "someone else's");
        }
    }
}

// Only a program that may rename files in the settings folder can put a link in place of the
// temporary file once the save made it; the permission bits go to the file the save made all
// the same, never to the file the link points to.
TEST_F(Saving, PermissionCopyNeverFollowsALinkPutInPlaceOfTheTemporaryFile) {
    write(settings, OLD_CONTENT);
    ASSERT_EQ(::chmod(settings.c_str(), 0640), 0);
    const fs::path pointed_to = folder / "other.json";
    write(pointed_to, "someone else's");
    ASSERT_EQ(::chmod(pointed_to.c_str(), 0600), 0);
    const auto swap = [&](const char* path) {
        fs::rename(path, folder / "moved.tmp");
        fs::create_symlink(pointed_to, path);
    };
    {
        const AroundTemporaryOpen swapping(nullptr, swap);
        RECORD.auto_save(settings);
    }

    struct stat info {};
    ASSERT_EQ(::stat(pointed_to.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(read(pointed_to), "someone else's");
    ASSERT_EQ(::stat((folder / "moved.tmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A full disk fails the write, not the open: a file size limit does the same on any disk. The old
// file is kept whole and the cut temporary file goes.
TEST_F(Saving, FailedWriteOfTheTemporaryFileKeepsTheOldFileAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        rlim_t limit;
    };
    const std::string new_content = RECORD.serialize().value();
    const Case cases[] = {
        {"no byte fits", 0},
        {"some bytes fit", new_content.size() / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(settings, OLD_CONTENT);
        const std::string saved = in_forked_child([&] {
            // Past the limit a write fails with EFBIG, unless the signal ends the process first.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("child: no limit");
            return std::string(RECORD.auto_save(settings) ? "saved" : "not saved");
        });

        EXPECT_EQ(saved, "not saved");
        EXPECT_EQ(read(settings), OLD_CONTENT);
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"treadgrid_config.json"});
    }
}
