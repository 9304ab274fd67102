/*
 * Converts a list of jobs on several threads and prints their result lines in input order.
 * RunBatch builds a run object that first reports the refused jobs, then lets workers draw job
 * indexes from a shared atomic counter until the list is used up. Each conversion gets an owner,
 * which holds a work slot until syncing begins and passes progress and warnings to the one
 * progress object all workers share. A finished job's line waits in a results table until the jobs
 * before it have theirs. The mutex for that table is taken before the progress mutex, an order
 * that must stay.
 */
#include "Batch.h"
#include "util/CodePage.h"

#include "util/FileSystem.h"
#include "util/Messages.h"
#include "util/NumText.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <system_error>
#include <thread>


namespace sxfmif::cli {

namespace fs = std::filesystem;

std::string FailureLine(const std::string& path, const std::string& what) {
    std::string line = "sxfmif: ";
    // compare looks at no more than what holds, so a reason shorter than the path simply counts as
    // different. An empty path matches the empty prefix, and no bare ": " is added.
    if (what.compare(0, path.size(), path) != 0) line += path + ": ";
    return line + what + "\n";
}

int DefaultJobs() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is not known, which becomes one thread; 128
    // cores give 64.
    return n == 0 ? 1 : static_cast<int>(std::min(n, 64u));
}

// One bar for the whole batch on a terminal: files done of the total and
// the bytes of the inputs converted so far. Lines printed through it appear
// above the bar.
class TBatchProgress {
public:
    TBatchProgress(bool draw, std::ostream& err, const std::vector<TBatchJob>& jobs)
        : draw_(draw), err_(err), jobs_(jobs), percent_(jobs.size(), 0) {
        // Refused jobs add nothing to the totals but keep their entry in percent_, so a job index
        // means the same in jobs_ and percent_.
        for (const auto& j : jobs)
            if (j.Refusal.empty()) {
                ++files_;
                bytes_ += j.Size;
            }
    }

    // Adds only the change since the job's last report: a 1000-byte job going from 20 to 50
    // percent adds 30 * 1000 = 30000 to doneScaled_. A report that goes back subtracts in the same
    // way.
    void Update(std::size_t job, int percent) {
        if (!draw_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        percent = std::clamp(percent, 0, 100);
        const int before = percent_[job];
        if (percent == before) return;
        percent_[job] = percent;
        doneScaled_ += (static_cast<double>(percent) - before) * static_cast<double>(jobs_[job].Size);
        Draw();
    }

    void Finished(std::size_t job) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++filesDone_;
        // Tops the job up to its full size, whatever it last reported, so a failed conversion or
        // one that reported nothing still fills its share of the bar.
        doneScaled_ += (100.0 - percent_[job]) * static_cast<double>(jobs_[job].Size);
        percent_[job] = 100;
        if (draw_) Draw();
    }

    // The bar is wiped before the line is written, even when the line goes to another stream,
    // since both may show on one terminal. Once the last file is done the bar is not drawn again.
    void Print(const std::string& line, std::ostream& stream) {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearLocked();
        stream << line << std::flush;
        if (draw_ && filesDone_ < files_) Draw();
    }

    void PrintError(const std::string& line) { Print(line, err_); }

    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearLocked();
    }

private:
    // The caller holds mutex_, which is not recursive. The escape sequence goes back to the first
    // column and erases to the end of the line; emptying shown_ makes the next Draw write even an
    // unchanged bar.
    void ClearLocked() {
        if (shown_.empty()) return;
        err_ << "\r\033[K" << std::flush;
        shown_.clear();
    }

    // The caller holds mutex_. Jobs of 10 and 30 MB with the first at 50 percent give 500 / (100 *
    // 40) = 0.125, so 12 percent and 12 * 30 / 100 = 3 marks. When all sizes are zero the share of
    // files done is used instead.
    void Draw() {
        const double fraction =
            bytes_ > 0 ? doneScaled_ / (100.0 * static_cast<double>(bytes_)) : (files_ ? double(filesDone_) / double(files_) : 1.0);
        const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
        constexpr int kWidth = 30;
        const int filled = percent * kWidth / 100;
        std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] " + FormatInt(percent) + "% ";
        if (files_ == 1) {
            for (const auto& j : jobs_)
                if (j.Refusal.empty()) line += j.Input;
        } else {
            const double mb = 1024.0 * 1024.0;
            line += FormatInt(static_cast<std::int64_t>(filesDone_)) + "/" + FormatInt(static_cast<std::int64_t>(files_)) +
                    " files, " + FormatFixed(doneScaled_ / 100.0 / mb, 1) + "/" +
                    FormatFixed(static_cast<double>(bytes_) / mb, 1) + " MB";
        }
        // Many reports leave the rounded text as it was, and those cost no terminal output.
        if (line == shown_) return;
        err_ << line << std::flush;
        shown_ = line;
    }

    bool draw_;
    std::ostream& err_;
    const std::vector<TBatchJob>& jobs_;
    // Last percent of each job, 0 to 100. doneScaled_ is the sum of these times the job sizes, so
    // the two must change together under mutex_.
    std::vector<int> percent_;
    std::size_t files_ = 0;
    std::size_t filesDone_ = 0;
    std::uint64_t bytes_ = 0;
    double doneScaled_ = 0; // bytes converted, times 100
    std::string shown_;
    std::mutex mutex_;
};

void TBatchOwner::SetProgress(int Percent) { progress_.Update(job_, Percent); }

// Runs from the destructor too, so a conversion that throws still gives its slot back. Clearing
// slots_ keeps a second call from releasing twice, which would let more than N conversions
// compute.
void TBatchOwner::Syncing() {
    if (origin_) origin_->Syncing();
    if (!slots_) return;
    slots_->release();
    slots_ = nullptr;
}

void TBatchOwner::Warning(const std::string& Text) {
    // The base class gets the warning before the quiet check, so quiet silences only the printing.
    TConvertOwner::Warning(Text);
    if (quiet_) return;
    // The line names the file in front already: a warning that begins with
    // it (as the window wants them) does not say it twice.
    const std::string_view own = Text.starts_with(label_ + ": ") ? std::string_view(Text).substr(label_.size() + 2)
                                                                 : std::string_view(Text);
    progress_.PrintError("sxfmif: " + label_ + ": warning: " +
                         msg::Translate(std::string(own), msg::LanguageFromEnvironment()) + "\n");
}

void TBatchOwner::Notice(const std::string& Text) {
    progress_.PrintError("sxfmif: " + label_ + ": warning: " + msg::Translate(Text, msg::LanguageFromEnvironment()) + "\n");
}

namespace {

// One batch's run: the jobs shared out to the workers, each file's line
// printed in the order of the inputs as soon as the files before it have
// theirs, and the counts for the total.
class TBatchRun {
public:
    TBatchRun(const std::vector<TBatchJob>& jobs, bool quiet, const TConvertJob& convert, const TCliStreams& io)
        : jobs_(jobs), quiet_(quiet), convert_(convert), io_(io), progress_(!quiet && io.ErrTerminal, io.Err, jobs),
          results_(jobs.size()) {}

    // Runs the jobs with threads conversions computing at once; returns the
    // exit code.
    int Run(int threads, bool strict) {
        const auto start = std::chrono::steady_clock::now();
        ReportRefusals();
        // -j N: N conversions compute at once; each worker gives its place
        // up while its outputs are synced to the disk, and as many workers
        // again take the next files meanwhile.
        const std::size_t computing = static_cast<std::size_t>(std::max(threads, 1));
        TWorkSlots slots(static_cast<std::ptrdiff_t>(computing));
        // Twice as many workers as slots: with -j 4 and 20 jobs, 8 workers share 4 slots, and
        // those beyond the fourth block in the owner's constructor until a slot is free. An empty
        // list gives 0 workers and Work returns at once.
        const std::size_t workers = std::min<std::size_t>(2 * computing, jobs_.size());
        if (workers <= 1) {
            Work(slots);
        } else {
            std::vector<std::thread> pool;
            for (std::size_t t = 0; t < workers; ++t) pool.emplace_back([this, &slots] { Work(slots); });
            // The workers use slots and this object by reference, so they must all end before Run
            // goes on to read the counts.
            for (auto& t : pool) t.join();
        }
        progress_.Clear();
        if (!quiet_ && jobs_.size() > 1)
            PrintTotal(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        io_.Out.flush();
        if (failed_.load() > 0) return 1;
        return strict && lossy_.load() > 0 ? 1 : 0;
    }

private:
    struct TResult {
        bool Done = false;
        bool Ok = true;
        std::string Line;
    };

    void ReportRefusals() {
        for (const auto& job : jobs_) {
            if (job.Refusal.empty()) continue;
            // Counted here because Work skips refused jobs; the total and the exit code therefore
            // include them as failures.
            ++failed_;
            progress_.PrintError(FailureLine(job.Input, msg::Translate(job.Refusal, msg::LanguageFromEnvironment())));
        }
    }

    // Takes the next job until none is left.
    void Work(TWorkSlots& slots) {
        for (;;) {
            // fetch_add hands each index to exactly one worker, without a lock.
            const std::size_t i = next_.fetch_add(1);
            if (i >= jobs_.size()) return;
            const TBatchJob& job = jobs_[i];
            if (!job.Refusal.empty()) continue;
            std::string line;
            bool ok = true;
            try {
                // Constructing the owner waits for a work slot. It lives inside the try block, so
                // the slot is back before the job's line is handled.
                TBatchOwner owner(progress_, i, quiet_, job.Input, &slots);
                line = convert_(job, owner);
                // Reached only when the conversion returned, so a file that threw counts as failed
                // and not also as lossy.
                if (owner.Lost()) ++lossy_;
            } catch (const std::exception& e) {
                ok = false;
                line = FailureLine(job.Input, msg::Translate(e.what(), msg::LanguageFromEnvironment()));
            }
            progress_.Finished(i);
            if (!ok) ++failed_;
            Finish(i, ok, std::move(line));
        }
    }

    // Job i is done: prints its line and those after it that wait for it.
    void Finish(std::size_t i, bool ok, std::string line) {
        std::lock_guard<std::mutex> lock(linesMutex_);
        results_[i] = {true, ok, std::move(line)};
        // If job 2 ends first, the loop stops at job 0 and prints nothing; when job 0 ends its
        // line appears, and job 1 then releases both its own and job 2's. Refused jobs are passed
        // over, as they never become Done.
        for (; nextLine_ < results_.size(); ++nextLine_) {
            TResult& r = results_[nextLine_];
            if (!jobs_[nextLine_].Refusal.empty()) continue;
            if (!r.Done) break;
            if (!r.Ok) progress_.PrintError(r.Line);
            else if (!quiet_) progress_.Print(r.Line + "\n", io_.Out);
            r.Line.clear();
        }
    }

    void PrintTotal(double seconds) {
        const std::size_t bad = failed_.load();
        // With 5 jobs, one refused and one that threw, this reads "5 files: 3 converted, 2
        // failed". Lossy files are among the converted.
        std::string total = FormatInt(static_cast<std::int64_t>(jobs_.size())) + " files: " +
                            FormatInt(static_cast<std::int64_t>(jobs_.size() - bad)) + " converted, " +
                            FormatInt(static_cast<std::int64_t>(bad)) + " failed, ";
        if (lossy_.load() > 0) total += FormatInt(static_cast<std::int64_t>(lossy_.load())) + " with losses, ";
        total += FormatFixed(seconds, 2) + " s\n";
        io_.Out << total;
    }

    const std::vector<TBatchJob>& jobs_;
    bool quiet_;
    const TConvertJob& convert_;
    const TCliStreams& io_;
    TBatchProgress progress_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> failed_{0};
    std::atomic<std::size_t> lossy_{0};
    std::vector<TResult> results_;
    std::size_t nextLine_ = 0;
    std::mutex linesMutex_;
};

} // namespace

int RunBatch(const std::vector<TBatchJob>& jobs, int threads, bool quiet, const TConvertJob& convert, bool strict,
             const TCliStreams& io) {
    // The run object keeps references to the arguments; that holds because Run joins its threads
    // before it returns.
    return TBatchRun(jobs, quiet, convert, io).Run(threads, strict);
}

} // namespace sxfmif::cli
