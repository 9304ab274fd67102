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

// Registered temporary files are removed by RemoveRegisteredFiles(), which
// is safe to call from a signal handler. kTempSlots are set aside when the
// program is loaded; more are made as they are needed. A name too long for a
// slot, or no memory for one, gives -1: that file is not tracked.
constexpr int kTempSlots = 256;
int RegisterTempFile(const std::string& path) noexcept;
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
    std::intptr_t handle_ = -1;
    int slot_ = -1;
};

} // namespace sxfmif
