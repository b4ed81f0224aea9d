/*
 * Windows-only saving tests that tell a file replaced by a new one from a file rewritten in place,
 * by comparing its volume serial number and file index. A helper holds a file open with a chosen
 * sharing mode, as another program would. With it, the tests show that a file nobody holds is
 * replaced, a held file that shares access is rewritten in place and keeps its identity, and a
 * file held with no sharing makes the save fail and leaves it as it was. The replace_file and
 * write_new_file results are also checked directly.
 */
#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "config/saving.hpp"
#include "platform/files/file_replace.hpp"

namespace fs = std::filesystem;

namespace {

// Another program's handle on a file, as an editor or a virus scanner holds it.
class HeldOpen {
  public:
    // Opens an existing file for reading only; if the file is missing or the sharing conflicts
    // with handles already open, the handle is INVALID_HANDLE_VALUE and is_open is false.
    HeldOpen(const fs::path& path, DWORD share)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    ~HeldOpen() {
        if (is_open()) CloseHandle(handle_);
    }
    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }
    // Rewinds first, so the content is read from the start even after earlier reads; a single read
    // of at most 4096 bytes covers the small settings files used here.
    std::string read_all() const {
        char buffer[4096];
        DWORD count = 0;
        SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
        if (!ReadFile(handle_, buffer, sizeof buffer, &count, nullptr)) return "(read failed)";
        return std::string(buffer, count);
    }

  private:
    HANDLE handle_;
};

// The volume and index that tell one file from another, whatever its name.
std::array<DWORD, 3> file_identity(const fs::path& path) {
    // Opens with every sharing flag so that taking the identity does not conflict with handles the
    // tests hold with full sharing.
    const HeldOpen file(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.is_open() || !GetFileInformationByHandle(file.handle(), &information)) {
        ADD_FAILURE() << "no file information for " << path;
        // On failure the test is marked failed and an empty identity is returned.
        return {};
    }
    return {information.dwVolumeSerialNumber, information.nFileIndexHigh,
            information.nFileIndexLow};
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

TEST_F(Saving, FileNobodyHoldsIsReplacedByANewOne) {
    write(settings, OLD_CONTENT);
    const auto before = file_identity(settings);

    ASSERT_TRUE(RECORD.auto_save(settings));
    EXPECT_EQ(TreadGridConfig::load_or_default(settings), RECORD);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"treadgrid_config.json"});
    EXPECT_NE(file_identity(settings), before) << "written in place, not renamed over";
}

// Windows refuses to rename over a file that is open, whatever its sharing.
TEST_F(Saving, TargetHeldOpenIsWrittenInPlace) {
    write(settings, OLD_CONTENT);
    const auto before = file_identity(settings);
    {
        const HeldOpen reader(settings, SHARE_ALL);
        ASSERT_TRUE(reader.is_open());
        ASSERT_TRUE(RECORD.auto_save(settings));
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"treadgrid_config.json"});
        // The reader's handle stays valid and sees the new bytes, which can only happen if the
        // same file was rewritten.
        EXPECT_EQ(reader.read_all(), RECORD.serialize().value()) << "the held file is rewritten";
    }
    EXPECT_EQ(TreadGridConfig::load_or_default(settings), RECORD);
    EXPECT_EQ(file_identity(settings), before);
}

TEST_F(Saving, TargetHeldWithoutAnySharingFailsAndStaysAsItWas) {
    write(settings, OLD_CONTENT);
    {
        const HeldOpen reader(settings, 0);
        ASSERT_TRUE(reader.is_open());
        // With no sharing allowed, the save fails, and the listing shows it leaves no temporary
        // file behind.
        EXPECT_FALSE(RECORD.auto_save(settings));
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"treadgrid_config.json"});
    }
    EXPECT_EQ(read(settings), OLD_CONTENT);
}

TEST_F(Saving, ReplaceResultTellsAHeldTargetFromOtherFailures) {
    write(settings, OLD_CONTENT);
    const fs::path source = folder / "new.json";
    write(source, "new");
    {
        const HeldOpen reader(settings, SHARE_ALL);
        ASSERT_TRUE(reader.is_open());
        // A held target is reported as TargetInUse, while a missing source gives the general
        // Failed; once the handle is closed, the same replace succeeds.
        EXPECT_EQ(replace_file(source, settings), ReplaceResult::TargetInUse);
    }
    EXPECT_EQ(replace_file(folder / "missing.json", settings), ReplaceResult::Failed);
    EXPECT_EQ(replace_file(source, settings), ReplaceResult::Replaced);
    EXPECT_EQ(read(settings), "new");
}

// The temporary file is made only where nothing holds its name: what is there is someone else's.
TEST_F(Saving, NewFileIsRefusedWhereTheNameIsTakenAndWhatHoldsItStays) {
    write(settings, OLD_CONTENT);
    // A name that already holds a file is refused, and that file's content is left as it was.
    EXPECT_EQ(write_new_file(settings, "new", std::nullopt), WriteResult::Refused);
    EXPECT_EQ(read(settings), OLD_CONTENT);

    const fs::path fresh = folder / "fresh.json";
    EXPECT_EQ(write_new_file(fresh, "new", std::nullopt), WriteResult::Written);
    EXPECT_EQ(read(fresh), "new");
}
