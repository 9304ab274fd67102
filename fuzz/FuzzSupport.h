#pragma once
// Helpers of the fuzz harnesses: a private scratch folder (in memory where
// the system offers one) and writing bytes to a file there.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace sxfmif::fuzz {

inline constexpr std::string_view kScratchPrefix = "sxfmif-fuzz-";

// Removes the scratch folders of harness processes that are gone (killed for
// their memory or time, they could not remove their own).
inline void RemoveStaleScratch(const std::filesystem::path& base) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0) continue;
        const std::string digits = name.substr(kScratchPrefix.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        const auto pid = static_cast<::pid_t>(std::stol(digits));
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue; // alive, or not ours to judge
        std::error_code removed;
        std::filesystem::remove_all(it->path(), removed);
    }
}

inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        RemoveStaleScratch(base);
        auto p = base / (std::string(kScratchPrefix) + std::to_string(::getpid()));
        std::filesystem::create_directories(p, ec);
        return p.string();
    }();
    return dir;
}

inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Removes the scratch folder when the process ends (it keeps its own copy
// of the name: statics go in the reverse order of their making).
struct ScratchCleanup {
    std::string dir = ScratchDir();
    ~ScratchCleanup() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

} // namespace sxfmif::fuzz
