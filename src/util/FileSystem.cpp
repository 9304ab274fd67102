#include "util/FileSystem.h"

#include "util/CodePage.h"

#include "util/Error.h"
#include "util/Interrupt.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sxfmif {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameMax = 255;
constexpr char kHex[] = "0123456789abcdef";

std::string Hex6(std::uint32_t v) {
    std::string s(6, '0');
    for (int i = 5; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kHex[v & 15];
    return s;
}

// The folder part of a name (with its separator) and the last component.
std::size_t LastSeparator(const std::string& name) {
#ifdef _WIN32
    return name.find_last_of("/\\:");
#else
    return name.rfind('/');
#endif
}

#ifdef _WIN32
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string s;
    if (n && text) {
        s = Utf8FromPath(fs::path(std::wstring(text, n)));
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    }
    if (text) ::LocalFree(text);
    if (s.empty()) s = "system error " + std::to_string(code);
    return s;
}
#endif

// Slots of registered temporary files: a state word and a fixed buffer, so
// that a signal handler reads them without locks or allocation.
struct TTempSlot {
    std::atomic<int> state{0}; // 0 free, 1 being filled or emptied, 2 registered
    int folder = -1;           // the held folder the name is in, or -1: the name is a path
#ifdef _WIN32
    wchar_t name[1024]{};
#else
    char name[4096]{};
#endif
};
// All zeros, so set up when the program is loaded: a constructor run at start
// would touch each of the megabyte's pages, some 5 ms on every run.
constinit std::array<TTempSlot, kTempSlots> gTempSlots{};

// Slots past those, made when every one is taken and never freed (a later
// registration takes a free one again): a list that a signal handler walks
// as it walks the array. A node's next is set before the node is put at the
// head, and never changes.
struct TTempNode {
    TTempSlot Slot;
    int Id = 0;
    TTempNode* Next = nullptr;
};
std::atomic<TTempNode*> gTempNodes{nullptr};
std::atomic<int> gTempNodeCount{0};

template <class TName>
void FillSlot(TTempSlot& slot, const TName& name, int folder) {
    slot.folder = folder;
    std::copy(name.begin(), name.end(), slot.name);
    slot.name[name.size()] = 0;
    slot.state.store(2);
}

} // namespace

fs::path PathFromUtf8(std::string_view name) {
#ifdef _WIN32
    std::u8string u8(name.size(), u8'\0');
    std::memcpy(u8.data(), name.data(), name.size());
    return fs::path(u8);
#else
    return fs::path(std::string(name));
#endif
}

std::string Utf8FromPath(const fs::path& path) {
#ifdef _WIN32
    const std::u8string u8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
#else
    return path.string();
#endif
}

std::FILE* OpenRegularFile(const std::string& path, std::uint64_t& size, std::string& reason) {
    size = 0;
#ifdef _WIN32
    const std::wstring w = Wide(path);
    const DWORD attrs = ::GetFileAttributesW(w.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        reason = "not a regular file";
        return nullptr;
    }
    std::FILE* f = ::_wfopen(w.c_str(), L"rb");
    if (!f) {
        reason = std::strerror(errno);
        return nullptr;
    }
    const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f)));
    LARGE_INTEGER bytes{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &bytes)) {
        std::fclose(f);
        reason = "not a regular file";
        return nullptr;
    }
    size = static_cast<std::uint64_t>(bytes.QuadPart);
    return f;
#else
    // Without O_NONBLOCK, opening a FIFO waits until something writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        reason = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return f;
#endif
}

bool SeekFile(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
    return ::_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool SyncFile(std::FILE* file) {
#ifdef _WIN32
    return ::_commit(::_fileno(file)) == 0;
#else
    errno = 0;
    return ::fsync(::fileno(file)) == 0 || errno == EINVAL || errno == EROFS;
#endif
}

bool SameExistingFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(PathFromUtf8(a), PathFromUtf8(b), ec) && !ec;
}

void RemoveFile(const std::string& path) noexcept {
    if (path.empty()) return;
#ifdef _WIN32
    ::DeleteFileW(Wide(path).c_str());
#else
    ::unlink(path.c_str());
#endif
}

std::string SiblingName(const std::string& target, std::string_view tag, std::uint32_t random) {
    const std::size_t sep = LastSeparator(target);
    const std::size_t baseLen = sep == std::string::npos ? target.size() : target.size() - sep - 1;
    // Built by appending (one expression of + draws a false warning from some compilers).
    std::string name = target;
    name += '.';
    name += tag;
    name += '-';
    name += Hex6(random);
    if (baseLen + name.size() - target.size() <= kNameMax) return name;
    name = sep == std::string::npos ? std::string() : target.substr(0, sep + 1);
    name += ".sxfmif-";
    name += Hex6(random);
    name += '.';
    name += tag;
    return name;
}

std::string ResolveTarget(const std::string& target) {
#ifdef _WIN32
    return target;
#else
    std::string name = target;
    // A chain of links, each relative to the folder of the one before; a
    // loop ends with the last name reached (opening it then fails).
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(name.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return name;
        link.resize(static_cast<std::size_t>(n));
        if (link.front() == '/') {
            name = link;
        } else {
            const std::size_t sep = name.rfind('/');
            name = (sep == std::string::npos ? std::string() : name.substr(0, sep + 1)) + link;
        }
    }
    return name;
#endif
}

void CheckReplaceable(const std::string& target) {
    // Only a regular file is replaced: a device, a FIFO, a socket or a folder
    // in the output's place (or a link to one) is never turned into a file.
    static const char* const kNotRegular = "cannot replace: not a regular file (a device, a FIFO or a folder)";
#ifdef _WIN32
    // The system's devices answer to their names in any folder.
    std::string stem = Utf8FromPath(PathFromUtf8(target).stem());
    for (char& c : stem) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* d : kDevices)
        if (stem == d) throw FileError(target, kNotRegular);
    if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9')
        throw FileError(target, kNotRegular);
    const DWORD attrs = ::GetFileAttributesW(Wide(target).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return;
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) throw FileError(target, kNotRegular);
    if (attrs & FILE_ATTRIBUTE_READONLY) throw FileError(target, "cannot replace: " + SystemMessage(ERROR_ACCESS_DENIED));
#else
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return;
    if (!S_ISREG(st.st_mode)) throw FileError(target, kNotRegular);
    // The system's own check first; a file nobody may write is refused even
    // to the superuser, whom the system would let through.
    if (::access(target.c_str(), W_OK) != 0)
        throw FileError(target, std::string("cannot replace: ") + std::strerror(errno));
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw FileError(target, std::string("cannot replace: ") + std::strerror(EACCES) + " (write-protected)");
#endif
}

TFolderOf::TFolderOf(const std::string& path) {
#ifndef _WIN32
    const std::size_t sep = LastSeparator(path);
    const std::string folder = sep == std::string::npos ? std::string(".") : sep == 0 ? std::string("/") : path.substr(0, sep);
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#else
    (void)path;
#endif
}

TFolderOf::~TFolderOf() {
#ifndef _WIN32
    if (fd_ >= 0) ::close(fd_);
#endif
}

std::string TFolderOf::Name(const std::string& path) const {
    if (fd_ < 0) return path;
    const std::size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

#ifndef _WIN32
int TFolderOf::Open(const std::string& path, int flags, unsigned mode) const {
    return fd_ >= 0 ? ::openat(fd_, Name(path).c_str(), flags, mode) : ::open(path.c_str(), flags, mode);
}

int TFolderOf::Rename(const std::string& from, const std::string& to) const {
    return fd_ >= 0 ? ::renameat(fd_, Name(from).c_str(), fd_, Name(to).c_str()) : ::rename(from.c_str(), to.c_str());
}

int TFolderOf::Remove(const std::string& path) const {
    return fd_ >= 0 ? ::unlinkat(fd_, Name(path).c_str(), 0) : ::unlink(path.c_str());
}

int TFolderOf::Stat(const std::string& path, struct stat& st, bool follow) const {
    if (fd_ >= 0) return ::fstatat(fd_, Name(path).c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
    return follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
}
#endif

int RegisterTempFile(const std::string& path, const TFolderOf* held) noexcept {
    const int folder = held ? held->Fd() : -1;
#ifdef _WIN32
    const std::wstring name = Wide(path);
#else
    std::string name;
    try {
        name = held ? held->Name(path) : path;
    } catch (...) {
        return -1;
    }
#endif
    if (name.size() >= sizeof(gTempSlots[0].name) / sizeof(gTempSlots[0].name[0])) return -1;
    for (int i = 0; i < kTempSlots; ++i) {
        auto& slot = gTempSlots[static_cast<std::size_t>(i)];
        int expected = 0;
        if (!slot.state.compare_exchange_strong(expected, 1)) continue;
        FillSlot(slot, name, folder);
        return i;
    }
    for (TTempNode* n = gTempNodes.load(); n; n = n->Next) {
        int expected = 0;
        if (!n->Slot.state.compare_exchange_strong(expected, 1)) continue;
        FillSlot(n->Slot, name, folder);
        return n->Id;
    }
    auto* n = new (std::nothrow) TTempNode;
    if (!n) return -1;
    n->Id = kTempSlots + gTempNodeCount.fetch_add(1);
    n->Slot.state.store(1);
    FillSlot(n->Slot, name, folder);
    TTempNode* head = gTempNodes.load();
    do {
        n->Next = head;
    } while (!gTempNodes.compare_exchange_weak(head, n));
    return n->Id;
}

void UnregisterTempFile(int slot) noexcept {
    TTempSlot* s = nullptr;
    if (slot >= 0 && slot < kTempSlots) s = &gTempSlots[static_cast<std::size_t>(slot)];
    for (TTempNode* n = slot >= kTempSlots ? gTempNodes.load() : nullptr; n && !s; n = n->Next)
        if (n->Id == slot) s = &n->Slot;
    if (!s) return;
    s->state.store(1);
    s->name[0] = 0;
    s->folder = -1;
    s->state.store(0);
}

void RemoveRegisteredFiles() noexcept {
    const auto remove = [](TTempSlot& slot) {
        if (slot.state.load() != 2) return;
#ifdef _WIN32
        ::DeleteFileW(slot.name);
#else
        if (slot.folder >= 0) ::unlinkat(slot.folder, slot.name, 0);
        else ::unlink(slot.name);
#endif
    };
    for (auto& slot : gTempSlots) remove(slot);
    for (TTempNode* n = gTempNodes.load(); n; n = n->Next) remove(n->Slot);
}

namespace {
// FNV-1a of the target's name: the lock file's name stays short whatever
// the target's length.
std::uint32_t NameHash(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

std::string LockName(const std::string& target) {
    const std::size_t sep = LastSeparator(target);
    const std::string folder = sep == std::string::npos ? std::string() : target.substr(0, sep + 1);
    const std::string base = sep == std::string::npos ? target : target.substr(sep + 1);
    const std::string lower = AsciiLower(base);
    return folder + ".sxfmif-" + Hex6(NameHash(lower) & 0xFFFFFFu) + Hex6(NameHash(lower + "#") & 0xFFFFFFu) + ".lock";
}
} // namespace

#ifndef _WIN32
namespace {
// The lock file's name still leads to the file fd has open: the holder
// before removes the file before it lets go, so a lock taken on a file
// removed meanwhile does not count.
bool NameLeadsTo(const TFolderOf& folder, const std::string& path, int fd) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && folder.Stat(path, named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Waits, not uninterrupted, until the holder of the lock file lets it go.
void WaitForHolder(const TFolderOf& folder, const std::string& path) {
    const int fd = folder.Open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ENOENT) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    ::close(fd);
}
} // namespace
#endif

// From taking the lock to letting it go the work is uninterrupted, so that
// an interrupt never leaves half a commit; waiting for another holder is not.
TCommitLock::TCommitLock(const std::string& target) : path_(LockName(target)), folder_(path_) {
    // Each try is uninterrupted (the lock file made, locked and registered
    // before an interrupt may end the run); the waiting between tries is not.
#ifdef _WIN32
    const std::wstring w = Wide(path_);
    for (;;) {
        BeginUninterrupted();
        HANDLE h = ::CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(h);
            break;
        }
        const DWORD err = ::GetLastError();
        EndUninterrupted();
        if (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED)
            throw FileError(target, "cannot lock for saving: " + SystemMessage(err));
        ::Sleep(20);
    }
#else
    for (;;) {
        BeginUninterrupted();
        const int fd = folder_.Open(path_, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        int rc = -1, err = errno;
        if (fd >= 0) {
            do rc = ::flock(fd, LOCK_EX | LOCK_NB);
            while (rc != 0 && errno == EINTR);
            err = errno;
            if (rc == 0 && NameLeadsTo(folder_, path_, fd)) {
                handle_ = fd;
                break;
            }
            ::close(fd);
        }
        EndUninterrupted();
        if (fd < 0 || (rc != 0 && err != EWOULDBLOCK))
            throw FileError(target, std::string("cannot lock for saving: ") + std::strerror(err));
        if (rc != 0) WaitForHolder(folder_, path_);
    }
#endif
    slot_ = RegisterTempFile(path_, &folder_);
}

TCommitLock::~TCommitLock() {
#ifdef _WIN32
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
#else
    folder_.Remove(path_);
    ::close(static_cast<int>(handle_));
#endif
    UnregisterTempFile(slot_);
    EndUninterrupted();
}

} // namespace sxfmif
