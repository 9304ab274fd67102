#pragma once
// The file-system calls the library needs, the same on every system: file
// names are UTF-8 strings everywhere (on Windows they are converted to the
// system's wide names), inputs must be regular files, and temporary files
// are registered so that an interrupted run can remove them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#ifndef _WIN32
struct stat;
#endif

namespace sxfmif {

// A UTF-8 file name as a path, and a path back as UTF-8.
std::filesystem::path PathFromUtf8(std::string_view name);
std::string Utf8FromPath(const std::filesystem::path& path);

// Opens a regular file for reading in binary mode. A folder, a FIFO, a
// device or a socket is refused at once (opening never waits for a writer).
// On failure returns nullptr and sets reason to the system's words.
std::FILE* OpenRegularFile(const std::string& path, std::uint64_t& size, std::string& reason);

// Moves the position of a file opened by this library; false on failure.
bool SeekFile(std::FILE* file, std::uint64_t offset);

// Pushes a file's written bytes to the disk; false with errno on failure
// (a file system that cannot sync counts as done).
bool SyncFile(std::FILE* file);

// Removes a file, ignoring failure.
void RemoveFile(const std::string& path) noexcept;

// Two names (UTF-8) of one existing file, links followed.
bool SameExistingFile(const std::string& a, const std::string& b);

// A name beside target for a file of this library's own (a temporary file,
// a kept previous version): target plus "." tag "-" six random characters
// when that fits in a file name, otherwise a short hidden name in the same
// folder, so that targets with names of up to 255 bytes can be written.
std::string SiblingName(const std::string& target, std::string_view tag, std::uint32_t random);

// The file a target name stands for: a symbolic link is followed to the
// file it points to (which need not exist yet); any other name is itself.
std::string ResolveTarget(const std::string& target);

// Throws FileError naming target when an existing file there may not be
// replaced: it is write-protected (no write permission for anyone, or none
// for this user). A missing target is fine; a folder fails at the rename.
void CheckReplaceable(const std::string& target);

// The folder a file name is in, held open while files of this program are
// made, renamed and removed there: a folder renamed or moved meanwhile
// still gets them (the program's files go with it, none is left behind in
// it or made at its old name). Where the folder cannot be held (Windows,
// which refuses to move a folder with open files in it anyway, or a folder
// that cannot be opened) the names are used as they stand.
class TFolderOf {
public:
    explicit TFolderOf(const std::string& path);
    ~TFolderOf();
    TFolderOf(const TFolderOf&) = delete;
    TFolderOf& operator=(const TFolderOf&) = delete;

    // The held folder (-1: none) and the name to give with it: the last
    // component of path when the folder is held, else path itself.
    int Fd() const { return fd_; }
    std::string Name(const std::string& path) const;
#ifndef _WIN32
    // As open/rename/unlink/stat, in the held folder.
    int Open(const std::string& path, int flags, unsigned mode = 0) const;
    int Rename(const std::string& from, const std::string& to) const;
    int Remove(const std::string& path) const;
    int Stat(const std::string& path, struct stat& st, bool follow = true) const;
#endif

private:
    int fd_ = -1;
};

// Registered temporary files are removed by RemoveRegisteredFiles(), which
// is safe to call from a signal handler. kTempSlots are set aside when the
// program is loaded; more are made as they are needed. A name too long for a
// slot, or no memory for one, gives -1: that file is not tracked. Given a
// held folder, the file is removed in that folder wherever it has gone.
constexpr int kTempSlots = 256;
int RegisterTempFile(const std::string& path, const TFolderOf* folder = nullptr) noexcept;
void UnregisterTempFile(int slot) noexcept;
void RemoveRegisteredFiles() noexcept;

// Holds the commit of one target exclusively: while it lives, no other
// process or thread holding one for the same target name proceeds. The lock
// file beside the target is removed when the lock is released.
class TCommitLock {
public:
    explicit TCommitLock(const std::string& target);
    ~TCommitLock();
    TCommitLock(const TCommitLock&) = delete;
    TCommitLock& operator=(const TCommitLock&) = delete;

private:
    std::string path_;
    TFolderOf folder_;
    std::intptr_t handle_ = -1;
    int slot_ = -1;
};

} // namespace sxfmif
