// The save owner on small files: whatever fails, and wherever, the original stays byte for byte as
// it was and nothing is left beside it; a finished save keeps the original's attributes.
#include "platform/FileSave.h"
#include "platform/UniqueHandle.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WriteBudget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// 35 bytes. ChangesACopyOfTheOriginalInPlace relies on its letters at offsets 4 to 11.
const std::string kOld = "the original content, byte for byte";
// 3000 bytes, a multiple of 100, so WriteNew's pieces cover it exactly.
const std::string kNew(3000, 'n');

// Writes kNew in pieces of 100 bytes, as a family's writer would.
bool WriteNew(FileSave& save)
{
    // 30 writes of 100 bytes each; it stops at the first failed write and reports false.
    for (size_t at = 0; at < kNew.size(); at += 100) {
        if (!save.WriteAt(at, kNew.data() + at, 100)) return false;
    }
    return true;
}

// Another process for a save to name as its owner: this test program, started suspended, so that
// it runs none of its own code (no start-up cleanup either) until it is ended.
class OtherProcess {
public:
    // On any failure process_ stays empty and Started() reports false. The thread handle is held
    // only so that it is closed with the object.
    OtherProcess()
    {
        wchar_t self[MAX_PATH];
        if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return;
        // The path is quoted in case it holds spaces. CreateProcessW may write into its
        // command-line buffer, so a writable string's data() is passed.
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                            &startup, &info))
            return;
        process_.Reset(info.hProcess);
        thread_.Reset(info.hThread);
    }
    ~OtherProcess() { End(); }

    bool Started() const { return process_.IsValid(); }
    HANDLE Handle() const { return process_.Get(); }
    // Id and StartTime together identify the process; the journal test shows an id alone is not
    // enough.
    DWORD Id() const { return GetProcessId(process_.Get()); }
    unsigned long long StartTime() const
    {
        FILETIME created{}, exited{}, kernel{}, user{};
        GetProcessTimes(process_.Get(), &created, &exited, &kernel, &user);
        return Ticks(created);
    }
    // Ends it and waits until the system says it has ended.
    void End()
    {
        // End returns at once when there is nothing to end or the process has already ended, so it
        // may be called again, as the tests and the destructor do.
        if (!process_.IsValid() || WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0) return;
        TerminateProcess(process_.Get(), 1);
        // Waiting until it has ended means that afterwards, checks that ask whether the owner
        // still runs see it as gone.
        WaitForSingleObject(process_.Get(), INFINITE);
    }

private:
    UniqueHandle process_;
    UniqueHandle thread_;
};

// Saves begun in its scope name `owner` as the process that saves.
class SavesOwnedBy {
public:
    // Sets the owner for saves begun in its scope and clears it on leaving. Copying is deleted, so
    // it is cleared exactly once.
    explicit SavesOwnedBy(HANDLE owner) { FileSave::SetOwnerForTests(owner); }
    SavesOwnedBy(const SavesOwnedBy&) = delete;
    SavesOwnedBy& operator=(const SavesOwnedBy&) = delete;
    ~SavesOwnedBy() { FileSave::SetOwnerForTests(nullptr); }
};

// The scratch file of a save of `path` by `owner` that never ended, as a killed process leaves it:
// a second holder keeps the save from removing it.
std::wstring LeaveScratchOf(HANDLE owner, const std::wstring& path)
{
    // Members are destroyed in reverse order: save goes first, while holder is still open, and
    // owned goes last.
    const SavesOwnedBy owned(owner);
    UniqueHandle holder;
    FileSave save(path);
    if (!save.Begin(FileSave::Start::Empty, kNew.size()) || !WriteNew(save)) return {};
    // The holder does not share delete access. While it is open, the save's attempt to remove its
    // scratch file fails, as it would for a killed process.
    holder.Reset(CreateFileW(save.ScratchPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    // The save is then destroyed without Finish, and its removal fails because holder is still
    // open. holder closes only after that.
    save.CloseScratch();
    // The path is taken before the destructors run. Empty means the save or the holder could not
    // be set up, and callers assert it is not empty.
    return holder.IsValid() ? save.ScratchPath() : std::wstring();
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What a start of the program or the next save of `path` does with scratch files left beside it.
void CleanUp(bool byStart, const std::wstring& path)
{
    if (byStart) {
        CleanUpInterruptedSaves();
        return;
    }
    FileSave next(path);
    ASSERT_TRUE(next.Begin(FileSave::Start::Empty, kNew.size())) << next.Error().c_str();
    ASSERT_TRUE(WriteNew(next));
    ASSERT_TRUE(next.Finish(nullptr)) << next.Error().c_str();
}

} // namespace

TEST(SystemPath, NamesExactlyTheFileTheUserNamed)
{
    wchar_t current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    std::wstring here = current;
    // At a drive root the current folder ends in a backslash, e.g. "C:\". Dropping it makes the
    // join "C:" + "\a.jpg." and not "C:\\a.jpg.".
    if (here.back() == L'\\') here.pop_back();
    const struct {
        std::wstring given;
        std::wstring expected;
    } cases[] = {
        {L"C:\\Photos\\t.jpg.", L"\\\\?\\C:\\Photos\\t.jpg."},
        {L"C:\\Photos\\t.jpg ", L"\\\\?\\C:\\Photos\\t.jpg "},
        {L"C:/Photos/./old/../a.jpg", L"\\\\?\\C:\\Photos\\a.jpg"},
        {L"C:\\..\\a.jpg", L"\\\\?\\C:\\a.jpg"},
        {L"\\\\server\\share\\..\\..\\a.mp3", L"\\\\?\\UNC\\server\\share\\a.mp3"},
        {L"\\\\?\\C:\\already\\given.", L"\\\\?\\C:\\already\\given."},
        {L"a.jpg.", L"\\\\?\\" + here + L"\\a.jpg."},
        {L"C:\\" + std::wstring(256, L'a'), L""},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemPath(c.given), c.expected) << c.given.substr(0, 40).c_str();
}

TEST(SystemErrorText, PutsTheSystemsWordsBeforeTheCode)
{
    EXPECT_EQ(SystemErrorText(ERROR_DISK_FULL), L"There is not enough space on the disk (112)");
    // Codes outside the known ones take the system's own words.
    const std::wstring other = SystemErrorText(ERROR_NOT_SUPPORTED);
    // More than 6 characters, ending in "(50)": some words must stand before the code.
    EXPECT_GT(other.size(), 6u);
    EXPECT_EQ(other.substr(other.size() - 4), L"(50)");
}

TEST(FileSave, ReplacesTheFileAndKeepsItsAttributesWithNothingLeftBeside)
{
    const DWORD kinds[] = {FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE};
    for (const DWORD attributes : kinds) {
        TempDir dir;
        const std::wstring path = dir.MakeFile(L"a.bin", kOld);
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
        // What the file system keeps of them (Wine keeps no not-indexed bit).
        const DWORD kept = GetFileAttributesW(path.c_str());
        FileSave save(path);
        ASSERT_TRUE(save.Begin(FileSave::Start::Empty, kNew.size())) << save.Error().c_str();
        ASSERT_TRUE(WriteNew(save));
        ASSERT_TRUE(save.Finish(nullptr)) << save.Error().c_str();
        EXPECT_EQ(ReadAll(path), kNew);
        EXPECT_EQ(GetFileAttributesW(path.c_str()), kept);
        // Only the original's name remains, so the save left no scratch file beside it.
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::wstring>{L"a.bin"});
    }
}

// Worked example: "NEW" written at offset 4 over "the original content…" gives "the NEWginal
// content…", and truncating to 12 bytes leaves "the NEWginal".
TEST(FileSave, ChangesACopyOfTheOriginalInPlace)
{
    TempDir dir;
    const std::wstring path = dir.MakeFile(L"song.mp3", kOld);
    FileSave save(path);
    ASSERT_TRUE(save.Begin(FileSave::Start::CopyOfOriginal, kOld.size()));
    // IntendedSize reports the size given to Begin.
    EXPECT_EQ(save.IntendedSize(), kOld.size());
    ASSERT_TRUE(save.WriteAt(4, "NEW", 3));
    ASSERT_TRUE(save.Truncate(12));
    ASSERT_TRUE(save.Finish(nullptr));
    EXPECT_EQ(ReadAll(path), "the NEWginal");
}

TEST(FileSave, NamesAFileWithATrailingDotOrOfTheLongestLengthAsGiven)
{
    TempDir dir;
    const std::wstring plain = dir.MakeFile(L"t.jpg", kOld);
    // The \\?\ form makes a name the Win32 parser would have cut.
    const std::wstring dotted = SystemPath(dir.Path() + L"\\t.jpg.");
    {
        const UniqueHandle file(CreateFileW(dotted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
    }
    // 251 letters plus ".jpg" make a 255-character name.
    const std::wstring longest = dir.Path() + L"\\" + std::wstring(251, L'x') + L".jpg";
    {
        const UniqueHandle file(
            CreateFileW(SystemPath(longest).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
    }
    for (const std::wstring& path : {dotted, longest}) {
        FileSave save(path);
        ASSERT_TRUE(save.Begin(FileSave::Start::Empty, kNew.size())) << save.Error().c_str();
        ASSERT_TRUE(WriteNew(save));
        ASSERT_TRUE(save.Finish(nullptr)) << save.Error().c_str();
        EXPECT_EQ(ReadAll(SystemPath(path)), kNew);
    }
    // t.jpg unchanged shows that the dotted save wrote to its own file.
    EXPECT_EQ(ReadAll(plain), kOld);
    // Three names: t.jpg, t.jpg. and the long one. No scratch file remains.
    EXPECT_EQ(FolderNames(dir.Path()).size(), 3u);
}

TEST(FileSave, RefusesWhatItMustNotReplaceWithTheReasonInWords)
{
    TempDir dir;
    const std::wstring readOnly = dir.MakeFile(L"ro.jpg", kOld);
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::wstring folder = dir.MakeFolder(L"sub");
    const struct {
        std::wstring path;
        std::wstring error;
    } cases[] = {
        {readOnly, L"The file is read-only"},
        {folder, L"The path names a folder, not a file"},
        {dir.Path() + L"\\missing.jpg", SystemErrorText(ERROR_FILE_NOT_FOUND)},
    };
    for (const auto& c : cases) {
        FileSave save(c.path);
        // Each refusal happens at Begin, before anything is written.
        EXPECT_FALSE(save.Begin(FileSave::Start::CopyOfOriginal, 10));
        EXPECT_EQ(save.Error(), c.error);
    }
    EXPECT_EQ(ReadAll(readOnly), kOld);
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::wstring>{L"ro.jpg", L"sub"}));
    // The read-only bit is cleared afterwards; DeleteFile fails on a read-only file.
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileSave, LeavesTheOriginalAsItWasWhenTheDiskFillsAtAnyByte)
{
    // WriteBudgetReset puts the write budget back when the test ends.
    const WriteBudgetReset reset;
    for (const FileSave::Start start : {FileSave::Start::Empty, FileSave::Start::CopyOfOriginal}) {
        // A copy of the original writes kOld's 35 bytes before kNew, so that start has 3035 bytes
        // in all.
        const uint64_t total = (start == FileSave::Start::CopyOfOriginal ? kOld.size() : 0) + kNew.size();
        // Budgets 0, 7, 14, … up to just below the total. Stepping by 7 against 100-byte writes
        // lands the failure at many offsets inside the pieces.
        for (uint64_t budget = 0; budget < total; budget += 7) {
            SCOPED_TRACE(testing::Message() << "budget " << budget);
            TempDir dir;
            const std::wstring path = dir.MakeFile(L"a.bin", kOld);
            FileSave::SetWriteBudgetForTests(budget);
            {
                FileSave save(path);
                // The && stops at the first failing step, but the error must be the disk-full text
                // whichever step it was.
                bool done = save.Begin(start, kNew.size()) && WriteNew(save) && save.Finish(nullptr);
                EXPECT_FALSE(done);
                EXPECT_EQ(save.Error(), SystemErrorText(ERROR_DISK_FULL));
            }
            EXPECT_EQ(ReadAll(path), kOld);
            EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::wstring>{L"a.bin"});
        }
    }
}

TEST(FileSave, LeavesTheOriginalAsItWasOnADiskThatReallyFills)
{
    TempDir dir;
    const SmallDisk small(dir);
    if (!small.Mounted()) GTEST_SKIP() << small.Why();
    const std::wstring path = small.Path() + L"\\a.bin";
    {
        const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.Get(), kOld.data(), static_cast<DWORD>(kOld.size()), &written, nullptr));
    }
    // Leaves 64 KiB free on the small disk, a quarter of what big needs.
    ASSERT_TRUE(small.FillLeaving(64 * 1024));
    const std::string big(256 * 1024, 'b');
    // The free space is checked first; and where a writer says less than it writes, the system's
    // own short write fails the save.
    for (const uint64_t said : {static_cast<uint64_t>(big.size()), uint64_t{10}}) {
        SCOPED_TRACE(testing::Message() << "said " << said);
        FileSave save(path);
        const bool done =
            save.Begin(FileSave::Start::Empty, said) && save.WriteAt(0, big.data(), big.size()) && save.Finish(nullptr);
        EXPECT_FALSE(done);
        // Both the checked and the unchecked path must end in the same disk-full text.
        EXPECT_EQ(save.Error(), SystemErrorText(ERROR_DISK_FULL));
    }
    EXPECT_EQ(ReadAll(path), kOld);
    // filler is what FillLeaving wrote; nothing of the save remains.
    EXPECT_EQ(FolderNames(small.Path()), (std::vector<std::wstring>{L"a.bin", L"filler"}));
}

TEST(FileSave, LeavesTheOriginalWhenTheFamilysReaderFindsTheNewFileWrong)
{
    TempDir dir;
    const std::wstring path = dir.MakeFile(L"a.bin", kOld);
    {
        FileSave save(path);
        ASSERT_TRUE(save.Begin(FileSave::Start::Empty, kNew.size()));
        ASSERT_TRUE(WriteNew(save));
        std::wstring seen;
        // The check receives the scratch file's path and a reason to fill in. Returning false
        // rejects the new file, and the reason is appended to the error.
        EXPECT_FALSE(save.Finish([&](const std::wstring& scratch, std::wstring& why) {
            seen = scratch;
            why = L"the title is missing";
            return false;
        }));
        EXPECT_EQ(save.Error(), L"The new file did not read back as written: the title is missing");
        // The scratch file is still there and complete when the check runs; the folder check below
        // shows it is removed afterwards.
        EXPECT_EQ(ReadAll(seen), kNew) << "the check reads the finished new file";
    }
    EXPECT_EQ(ReadAll(path), kOld);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::wstring>{L"a.bin"});
}

TEST(FileSave, NeverReplacesWhatAnotherProgramWroteDuringTheSave)
{
    TempDir dir;
    const std::wstring path = dir.MakeFile(L"a.bin", kOld);
    const std::string theirs = kOld + " and a line another program added";
    {
        FileSave save(path);
        // Size 0 together with the one-byte write is enough: the point is what Finish does on
        // finding the original changed.
        ASSERT_TRUE(save.Begin(FileSave::Start::CopyOfOriginal, 0));
        ASSERT_TRUE(save.WriteAt(0, "X", 1));
        {
            // The assertion needs the save to let others open the original for writing while it
            // runs.
            const UniqueHandle other(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(other.IsValid());
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(other.Get(), theirs.data(), static_cast<DWORD>(theirs.size()), &written, nullptr));
        }
        EXPECT_FALSE(save.Finish(nullptr));
        EXPECT_EQ(save.Error(),
                  L"The file was changed by another program during the save; it is left as that program wrote it");
    }
    // The other program's bytes win, and the save's copy is gone.
    EXPECT_EQ(ReadAll(path), theirs);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::wstring>{L"a.bin"});
}

TEST(FileSave, SaysSoWhenTheNewFileIsNotAsLongAsWritten)
{
    TempDir dir;
    const std::wstring path = dir.MakeFile(L"a.bin", kOld);
    {
        FileSave save(path);
        ASSERT_TRUE(save.Begin(FileSave::Start::Empty, kNew.size()));
        ASSERT_TRUE(WriteNew(save));
        // Another writer behind the owner's back, as a library that ignores its own failures.
        LARGE_INTEGER at{};
        at.QuadPart = 10;
        // Cutting the scratch file through the save's own handle leaves 10 bytes where Finish
        // expects the 3000 it was told and written.
        ASSERT_TRUE(SetFilePointerEx(save.ScratchHandle(), at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(save.ScratchHandle()));
        EXPECT_FALSE(save.Finish(nullptr));
        EXPECT_EQ(save.Error(), L"The new file came out 10 bytes long instead of 3000");
    }
    EXPECT_EQ(ReadAll(path), kOld);
}

TEST(FileSave, RemovesWhatAnInterruptedSaveLeftBehindOnTheNextSaveOrStart)
{
    for (const bool byStart : {false, true}) {
        SCOPED_TRACE(byStart ? "at the next start" : "by the next save");
        TempDir dir;
        const std::wstring path = dir.MakeFile(L"a.bin", kOld);
        std::wstring left;
        {
            // holder is declared before save, so save is destroyed first and its removal of the
            // scratch file fails while holder is open.
            UniqueHandle holder;
            FileSave save(path);
            ASSERT_TRUE(save.Begin(FileSave::Start::Empty, kNew.size()));
            ASSERT_TRUE(WriteNew(save));
            left = save.ScratchPath();
            // A second holder keeps the owner from removing its file, as a process killed mid-save
            // would never remove it.
            holder.Reset(CreateFileW(left.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(holder.IsValid());
            save.CloseScratch();
            const std::vector<std::wstring> during = FolderNames(dir.Path());
            // The original and the scratch file.
            EXPECT_EQ(during.size(), 2u);
            // Held open: neither a start nor another save may take it away.
            CleanUpInterruptedSaves();
            EXPECT_NE(GetFileAttributesW(left.c_str()), INVALID_FILE_ATTRIBUTES);
        }
        // Both handles are closed now, and the file still stands, as a killed process would leave
        // it.
        ASSERT_NE(GetFileAttributesW(left.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was left behind";
        const DWORD attributes = GetFileAttributesW(left.c_str());
        // The leftover is marked hidden.
        EXPECT_EQ(attributes & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
        const std::wstring name = left.substr(left.find_last_of(L'\\') + 1);
        EXPECT_EQ(name.substr(0, 3), L"~vk");
        // "~vk" plus 12 more characters; the journal test's scratch name follows this shape.
        EXPECT_EQ(name.size(), 15u);
        if (byStart) {
            CleanUpInterruptedSaves();
        } else {
            FileSave next(path);
            ASSERT_TRUE(next.Begin(FileSave::Start::Empty, kNew.size()));
            ASSERT_TRUE(WriteNew(next));
            ASSERT_TRUE(next.Finish(nullptr));
        }
        // The next save or start removed the leftover, and the next save left no scratch of its
        // own.
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::wstring>{L"a.bin"});
    }
}

TEST(FileSave, LeavesTheSaveOfAnotherRunningProcessAloneBetweenItsWriteAndItsReplace)
{
    TempDir dir;
    const std::wstring path = dir.MakeFile(L"a.bin", kOld);
    OtherProcess other;
    ASSERT_TRUE(other.Started());
    // optional lets the save be built inside the owner's scope and live past it.
    std::optional<FileSave> save;
    {
        const SavesOwnedBy owned(other.Handle());
        save.emplace(path);
        ASSERT_TRUE(save->Begin(FileSave::Start::Empty, kNew.size())) << save->Error().c_str();
    }
    ASSERT_TRUE(WriteNew(*save));
    // Closed and not yet replaced: nothing holds the scratch file open now.
    save->CloseScratch();
    CleanUpInterruptedSaves();
    // The owner still runs, so the start-up cleanup must keep its closed scratch file.
    EXPECT_TRUE(Exists(save->ScratchPath())) << "a start took it";
    {
        // This save is destroyed without Finish. Its Begin alone must not take the other save's
        // file.
        FileSave same(path);
        ASSERT_TRUE(same.Begin(FileSave::Start::Empty, kNew.size())) << same.Error().c_str();
    }
    EXPECT_TRUE(Exists(save->ScratchPath())) << "another save of the same file took it";
    // The save still finishes after both cleanups have passed over its file.
    ASSERT_TRUE(save->Finish(nullptr)) << save->Error().c_str();
    EXPECT_EQ(ReadAll(path), kNew);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::wstring>{L"a.bin"});
}

TEST(FileSave, RemovesWhatAnotherProcessLeftBehindOnlyOnceThatProcessHasEnded)
{
    // Every mix of a running or ended owner with cleanup by a start or by the next save.
    for (const bool ended : {false, true}) {
        for (const bool byStart : {false, true}) {
            SCOPED_TRACE(testing::Message() << (ended ? "the owner has ended, " : "the owner runs, ")
                                            << (byStart ? "at the next start" : "by the next save"));
            TempDir dir;
            const std::wstring path = dir.MakeFile(L"a.bin", kOld);
            OtherProcess other;
            ASSERT_TRUE(other.Started());
            const std::wstring left = LeaveScratchOf(other.Handle(), path);
            ASSERT_FALSE(left.empty());
            ASSERT_TRUE(Exists(left));
            if (ended) other.End();
            CleanUp(byStart, path);
            // The leftover must survive while its owner runs and be gone once the owner has ended.
            EXPECT_EQ(Exists(left), !ended);
            EXPECT_EQ(FolderNames(dir.Path()).size(), ended ? 1u : 2u);
            // Once it ends, the next start takes what it left.
            other.End();
            CleanUpInterruptedSaves();
            EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::wstring>{L"a.bin"});
        }
    }
}

TEST(FileSave, ReadsTheOwnerOfAJournalEntryAsWrittenByThisOrAnEarlierVersion)
{
    OtherProcess other;
    ASSERT_TRUE(other.Started());
    const std::wstring running = std::to_wstring(other.Id());
    // The entry names the owner as "id start-time " before the original's path. With the running
    // process's real start time the file is kept. Start time 1 does not match, so that id counts
    // as a later process and the owner as ended. An entry without an owner is treated as ended
    // too.
    const struct {
        const char* entry;
        std::wstring owner; // before the original's path
        bool kept;
    } cases[] = {
        {"a running process", running + L" " + std::to_wstring(other.StartTime()) + L" ", true},
        {"a number taken again by a later process", running + L" 1 ", false},
        {"an earlier version's, which names no owner", L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        TempDir dir;
        const std::wstring original = SystemPath(dir.MakeFile(L"a.bin", kOld));
        // A 15-character name starting with "~vk", the shape a save gives its scratch file.
        const std::wstring scratch = SystemPath(dir.MakeFile(L"~vk0123ab00.tmp", kNew));
        ASSERT_TRUE(SetFileAttributesW(scratch.c_str(), FILE_ATTRIBUTE_HIDDEN));
        const std::wstring text = c.owner + original;
        // Journal entries are values under the current user's registry key, each named by the
        // scratch file's full path.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Varenko\\Saves in progress", 0, nullptr, 0,
                                  KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The byte count includes the terminating null, as REG_SZ expects.
        EXPECT_EQ(RegSetValueExW(key, scratch.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        CleanUpInterruptedSaves();
        EXPECT_EQ(Exists(scratch), c.kept);
        // The entry must go exactly when the file goes, and stay when the file is kept.
        EXPECT_EQ(RegQueryValueExW(key, scratch.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS, c.kept);
        // A kept entry is removed here so it does not reach later cases or runs.
        RegDeleteValueW(key, scratch.c_str());
        RegCloseKey(key);
    }
}
