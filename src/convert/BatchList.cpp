#include "convert/BatchList.h"

#include "util/CodePage.h"
#include "util/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace sxfmif {

namespace fs = std::filesystem;

std::string SameFileKey(const std::string& name) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(PathFromUtf8(name), ec);
    if (ec) p = fs::absolute(PathFromUtf8(name), ec).lexically_normal();
    std::string key = Utf8FromPath(p);
#ifdef _WIN32
    key = AsciiLower(key);
#endif
    return key;
}

std::vector<TBatchJob> ListInputs(const std::vector<std::string>& inputs, const std::string& ext, bool recursive) {
    std::vector<TBatchJob> jobs;
    std::set<std::string> seen;
    const std::string wanted = AsciiLower(ext);
    auto add = [&](TBatchJob job) {
        if (!seen.insert(SameFileKey(job.Input)).second) return;
        std::error_code ec;
        const auto size = fs::file_size(PathFromUtf8(job.Input), ec);
        job.Size = ec ? 0 : static_cast<std::uint64_t>(size);
        jobs.push_back(std::move(job));
    };
    for (const auto& input : inputs) {
        const fs::path root = PathFromUtf8(input);
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            add({input, {}, {}, 0, {}});
            continue;
        }
        std::vector<fs::path> found;
        auto take = [&](const fs::directory_entry& e) {
            std::error_code fec;
            if (e.is_regular_file(fec) && AsciiLower(Utf8FromPath(e.path().extension())) == wanted) found.push_back(e.path());
        };
        const auto options = fs::directory_options::skip_permission_denied;
        if (recursive) {
            for (fs::recursive_directory_iterator it(root, options, ec), end; !ec && it != end; it.increment(ec)) take(*it);
        } else {
            for (fs::directory_iterator it(root, options, ec), end; !ec && it != end; it.increment(ec)) take(*it);
        }
        if (ec) {
            TBatchJob job{input, {}, {}, 0, "cannot list the folder: " + ec.message()};
            jobs.push_back(std::move(job));
            continue;
        }
        std::sort(found.begin(), found.end());
        for (const auto& f : found) {
            const fs::path rel = f.lexically_relative(root).parent_path();
            add({Utf8FromPath(f), rel.empty() || rel == "." ? std::string() : Utf8FromPath(rel), {}, 0, {}});
        }
    }
    return jobs;
}

void RefuseSharedOutputs(std::vector<TBatchJob>& jobs) {
    std::map<std::string, std::vector<std::size_t>> byOutput;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].Refusal.empty() && !jobs[i].Output.empty()) byOutput[SameFileKey(jobs[i].Output)].push_back(i);
    for (const auto& [key, list] : byOutput) {
        if (list.size() < 2) continue;
        for (std::size_t i : list) {
            std::string others;
            for (std::size_t j : list)
                if (j != i) others += (others.empty() ? "" : ", ") + jobs[j].Input;
            jobs[i].Refusal = "not converted: " + others + " would write the same output " + jobs[i].Output;
        }
    }
}

std::string MirrorFolder(const std::string& root, const std::string& relative) {
    if (root.empty() || relative.empty()) return root;
    const fs::path folder = PathFromUtf8(root) / PathFromUtf8(relative);
    std::error_code ec;
    fs::create_directories(folder, ec);
    return Utf8FromPath(folder);
}

std::string BatchMifOutput(const TBatchJob& job, const std::string& root) {
    const fs::path input = PathFromUtf8(job.Input);
    fs::path folder = root.empty() ? input.parent_path() : PathFromUtf8(root);
    if (!root.empty() && !job.RelativeFolder.empty()) folder /= PathFromUtf8(job.RelativeFolder);
    fs::path name = input.stem();
    name += ".mif";
    return Utf8FromPath(folder / name);
}

std::string BatchSxfOutput(const TBatchJob& job, const std::string& output, bool outputIsFolder) {
    if (!output.empty() && !outputIsFolder) return output;
    const fs::path input = PathFromUtf8(job.Input);
    fs::path name = input.stem();
    name += ".sxf";
    if (output.empty()) return Utf8FromPath(input.parent_path() / name);
    fs::path folder = PathFromUtf8(output);
    if (!job.RelativeFolder.empty()) folder /= PathFromUtf8(job.RelativeFolder);
    return Utf8FromPath(folder / name);
}

} // namespace sxfmif
