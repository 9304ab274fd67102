#pragma once
// Running a conversion over many inputs: folders expanded into their files,
// outputs mirroring the input tree, inputs that would write the same output
// refused, N worker threads, one progress bar and one line per file.
#include "Cli.h"
#include "convert/Convert.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <semaphore>
#include <string>
#include <vector>

namespace sxfmif::cli {

struct TBatchJob {
    std::string Input;
    std::string RelativeFolder; // below the folder given on the command line ("" for a file given itself)
    std::string Output;         // the output's name, which two jobs must not share
    std::uint64_t Size = 0;
    std::string Refusal;        // non-empty: not converted, for this reason
};

// The files named by the command line: files as given, folders replaced by
// their files with the extension ext (any letter case), descending into
// subfolders when recursive. A folder given without recursive takes the
// files directly inside it. Inputs named twice are taken once.
std::vector<TBatchJob> ListInputs(const std::vector<std::string>& inputs, const std::string& ext, bool recursive);

// Marks every job whose output another job would also write.
void RefuseSharedOutputs(std::vector<TBatchJob>& jobs);

// A folder below root (both UTF-8); created when missing.
std::string MirrorFolder(const std::string& root, const std::string& relative);

// The threads to use for -j 0: the number of cores.
int DefaultJobs();

class TBatchProgress;

// The places of a batch's conversions that compute: -j N gives N. A
// conversion holds one while it works and gives it up when it only waits
// for its outputs to reach the disk, so that the next file starts then.
using TWorkSlots = std::counting_semaphore<>;

// The owner of one conversion in a batch: its progress feeds the batch's
// bar, its warnings are printed between the bar's redraws.
class TBatchOwner : public TConvertOwner {
public:
    TBatchOwner(TBatchProgress& progress, std::size_t job, bool quiet, std::string label, TWorkSlots* slots = nullptr)
        : progress_(progress), job_(job), quiet_(quiet), label_(std::move(label)), slots_(slots) {
        if (slots_) slots_->acquire();
    }
    ~TBatchOwner() override { Syncing(); }
    // A copy (an owner that adds to this one) shares the progress and gives
    // this owner's work slot up through it.
    TBatchOwner(TBatchOwner& other)
        : TConvertOwner(other), progress_(other.progress_), job_(other.job_), quiet_(other.quiet_), label_(other.label_),
          slots_(nullptr), origin_(&other) {}
    TBatchOwner& operator=(const TBatchOwner&) = delete;
    void SetProgress(int Percent) override;
    void Warning(const std::string& Text) override;
    // Gives the work slot up (once).
    void Syncing() override;
    // A warning shown even when the run is quiet.
    void Notice(const std::string& Text);
    bool Quiet() const { return quiet_; }
    // The file's conversion lost something of its input (records missing,
    // objects left out); a batch counts such files.
    void MarkLoss() { lost_ = true; }
    bool Lost() const { return lost_; }

private:
    TBatchProgress& progress_;
    std::size_t job_;
    bool quiet_;
    std::string label_;
    TWorkSlots* slots_;             // held while not null
    TBatchOwner* origin_ = nullptr; // the owner copied, which holds the slot
    bool lost_ = false;
};

// Converts one job; returns its summary line (without the line break) or
// throws. Called from several threads at once.
using TConvertJob = std::function<std::string(const TBatchJob& job, TBatchOwner& owner)>;

// Runs every job that is not refused on up to threads workers; prints one
// line per job (summaries on io.Out unless quiet, failures on io.Err) and,
// for more than one job, a total that counts the files that lost something.
// Returns 0 when every job converted (and, when strict, none lost anything).
int RunBatch(const std::vector<TBatchJob>& jobs, int threads, bool quiet, const TConvertJob& convert, bool strict,
             const TCliStreams& io);

// "sxfmif: a.sxf: what" unless the reason already starts with the file's name.
std::string FailureLine(const std::string& path, const std::string& what);

} // namespace sxfmif::cli
