#pragma once
// Running a conversion over many inputs: folders expanded into their files,
// outputs mirroring the input tree, inputs that would write the same output
// refused, N worker threads, one progress bar and one line per file.
#include "Cli.h"
#include "convert/BatchList.h"
#include "convert/Convert.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <semaphore>
#include <string>
#include <vector>

namespace sxfmif::cli {

// The listing and the output names of a batch live in the core (the window
// lists its batches by them too).
using sxfmif::TBatchJob;
using sxfmif::ListInputs;
using sxfmif::RefuseSharedOutputs;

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
    // objects left out, objects of codes the classifier lacks); a batch
    // counts such files, and --strict fails on them.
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
