#include "convert/BatchList.h"

#include "util/CodePage.h"
#include "util/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>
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

namespace {

// The name a file was given by, absolute and without "." and "..", links
// not followed: two names of one file differ here.
std::string GivenName(const std::string& name) {
    std::error_code ec;
    std::string key = Utf8FromPath(fs::absolute(PathFromUtf8(name), ec).lexically_normal());
#ifdef _WIN32
    key = AsciiLower(key);
#endif
    return key;
}

bool IsLink(const std::string& name) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(PathFromUtf8(name), ec));
}

// Why a name that should be an input file cannot be one ("" when it can be
// opened as far as its name goes): a loop of links, or what the system says.
std::string UnusableReason(const std::error_code& ec) {
    if (!ec || ec == std::errc::no_such_file_or_directory) return {};
    if (ec == std::errc::too_many_symbolic_link_levels) return "passed over: a loop of symbolic links";
    return "passed over: " + ec.message();
}

// The listing of a batch: the jobs in order, and the file each one is.
class TInputLister {
public:
    TInputLister(const std::string& ext, bool recursive) : wanted_(AsciiLower(ext)), recursive_(recursive) {}

    void AddNamed(const std::string& input) {
        const fs::path root = PathFromUtf8(input);
        std::error_code ec;
        const fs::file_status st = fs::status(root, ec);
        if (const std::string why = UnusableReason(ec); !why.empty()) return Refuse(input, why);
        if (!fs::is_directory(st)) return Add({input, {}, {}, 0, {}});
        std::vector<std::pair<fs::path, std::string>> found;
        if (!Walk(root, root, found)) return;
        std::sort(found.begin(), found.end());
        for (const auto& [f, refusal] : found) {
            const fs::path rel = f.lexically_relative(root).parent_path();
            const std::string relative = rel.empty() || rel == "." ? std::string() : Utf8FromPath(rel);
            if (!refusal.empty()) Refuse(Utf8FromPath(f), refusal, relative);
            else Add({Utf8FromPath(f), relative, {}, 0, {}});
        }
    }

    std::vector<TBatchJob> Jobs() { return std::move(jobs_); }

private:
    // A file named twice is taken once. Two names of one file (a link and
    // the file it leads to) are one job: the name that is no link is taken,
    // the other passed over naming it (the first given when both are links).
    void Add(TBatchJob job) {
        const auto [it, added] = taken_.try_emplace(SameFileKey(job.Input), jobs_.size());
        if (!added) {
            TBatchJob& first = jobs_[it->second];
            if (GivenName(first.Input) == GivenName(job.Input)) return;
            if (IsLink(job.Input) || !IsLink(first.Input)) {
                job.Refusal = "passed over: the same file as " + first.Input;
                jobs_.push_back(std::move(job));
                return;
            }
            first.Refusal = "passed over: the same file as " + job.Input;
            first.Size = 0;
            it->second = jobs_.size();
        }
        std::error_code ec;
        const auto size = fs::file_size(PathFromUtf8(job.Input), ec);
        job.Size = ec ? 0 : static_cast<std::uint64_t>(size);
        jobs_.push_back(std::move(job));
    }

    void Refuse(const std::string& input, const std::string& why, const std::string& relative = {}) {
        jobs_.push_back({input, relative, {}, 0, why});
    }

    // The files of folder with the extension, and those of its subfolders
    // when recursive; what cannot be read or is not a file is listed with
    // its reason. False (the folder refused) when the folder given itself
    // cannot be listed.
    bool Walk(const fs::path& root, const fs::path& folder, std::vector<std::pair<fs::path, std::string>>& found) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry& e = *it;
            std::error_code sec;
            const fs::file_status own = e.symlink_status(sec);
            if (fs::is_directory(own)) {
                if (recursive_) Walk(root, e.path(), found);
                continue;
            }
            if (AsciiLower(Utf8FromPath(e.path().extension())) != wanted_) continue;
            const fs::file_status st = e.status(sec);
            if (const std::string why = UnusableReason(sec); !why.empty()) found.emplace_back(e.path(), why);
            else if (fs::is_regular_file(st)) found.emplace_back(e.path(), std::string());
            else if (fs::exists(st) && !fs::is_directory(st)) found.emplace_back(e.path(), "passed over: not a regular file");
            else if (!fs::exists(st)) found.emplace_back(e.path(), "passed over: a link to a missing file");
        }
        if (!ec) return true;
        const std::string why = "cannot list the folder: " + ec.message();
        if (folder == root) Refuse(Utf8FromPath(folder), why);
        else found.emplace_back(folder, why);
        return folder != root;
    }

    std::string wanted_;
    bool recursive_;
    std::vector<TBatchJob> jobs_;
    std::map<std::string, std::size_t> taken_; // the file's key -> the job taking it
};

} // namespace

std::vector<TBatchJob> ListInputs(const std::vector<std::string>& inputs, const std::string& ext, bool recursive) {
    TInputLister lister(ext, recursive);
    for (const auto& input : inputs) lister.AddNamed(input);
    return lister.Jobs();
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
