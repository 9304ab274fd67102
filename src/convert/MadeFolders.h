#pragma once
// The folders a batch makes for its outputs: those that no output reached
// (every file for them failed) are removed at the end, so that a run leaves
// no empty folder of its own behind.
#include <mutex>
#include <string>
#include <vector>

namespace sxfmif {

// Shared by the threads of a batch.
class TMadeFolders {
public:
    // Makes folder and the missing folders above it, noting those it made.
    void Make(const std::string& folder);
    // The folder relative below root (both UTF-8), made as Make does; root
    // itself when either is empty.
    std::string Mirror(const std::string& root, const std::string& relative);
    // Removes the folders made that are empty, the deepest first.
    void RemoveEmpty() noexcept;

private:
    std::mutex mutex_;
    std::vector<std::string> made_;
};

} // namespace sxfmif
