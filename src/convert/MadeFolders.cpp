/*
 * Creates output folders on demand and records the ones it really created, so that RemoveEmpty can
 * take back just those still empty. Make and RemoveEmpty share that list under one mutex.
 */
#include "convert/MadeFolders.h"

#include "util/FileSystem.h"

#include <filesystem>
#include <system_error>

namespace sxfmif {

namespace fs = std::filesystem;

void TMadeFolders::Make(const std::string& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    // Climbs from the deepest folder: with only a present, a/b/c gives a/b/c, then a/b.
    for (fs::path p = PathFromUtf8(folder); !p.empty() && !fs::exists(p, ec) && !ec; p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // create_directory returns false for a folder another thread made meanwhile, so only its maker
    // notes it.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (fs::create_directory(*it, ec)) made_.push_back(Utf8FromPath(*it));
}

std::string TMadeFolders::Mirror(const std::string& root, const std::string& relative) {
    if (root.empty() || relative.empty()) return root;
    const std::string folder = Utf8FromPath(PathFromUtf8(root) / PathFromUtf8(relative));
    Make(folder);
    return folder;
}

void TMadeFolders::RemoveEmpty() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    // Each folder was made after the one above it.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        if (fs::is_empty(PathFromUtf8(*it), ec) && !ec) fs::remove(PathFromUtf8(*it), ec);
    made_.clear();
}

} // namespace sxfmif
