#pragma once
// Helpers of the fuzz harnesses: a private scratch folder (in memory where
// the system offers one) and writing bytes to a file there.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace sxfmif::fuzz {

inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        auto p = base / ("sxfmif-fuzz-" + std::to_string(::getpid()));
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
