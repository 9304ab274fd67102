#include "convert/detail/MifReadAhead.h"

#include <system_error>
#include <thread>
#include <utility>

namespace sxfmif::detail {

namespace {

// Thrown on the reader's thread when the caller gave up: unwinds the reader.
struct TStopped {};

// The batches handed round: one filled, one delivered, one waiting between.
constexpr std::size_t kBatches = 3;
// A batch also closes at about this many bytes of points, cells and texts; a
// batch that grew past twice that for one large object gives its room back
// once delivered.
constexpr std::size_t kBatchBytes = std::size_t{512} << 10;

bool IsSet(const TSiteSem& V) { return V.Code != 0 || V.Utf8 || !V.Value.empty() || !V.Name.empty(); }

void ClearCell(TSiteSem& V) {
    V.Code = 0;
    V.Value.clear();
    V.Name.clear();
    V.Utf8 = false;
}

// The parts of an object that are not its points, cells or texts.
void CopyScalars(const TMifObject& From, TMifObject& To) {
    To.Kind = From.Kind;
    To.TextUtf8 = From.TextUtf8;
    To.Angle = From.Angle;
    To.Line = From.Line;
    To.Row = From.Row;
    To.NotNumbers = From.NotNumbers;
    To.PointsLeftOut = From.PointsLeftOut;
    To.Cut = From.Cut;
}

} // namespace

void TMifReadAhead::Read(TMifReader& Reader, const std::string& FileName) {
    // A pair of very many columns is read on this thread: the receiver's
    // copy of each row would cost more memory than reading ahead gains.
    direct_ = !threaded_ || Reader.Columns.size() * sizeof(TSiteSem) > kBatchBytes;
    if (direct_) {
        Reader.ReadMif(FileName);
        return;
    }
    batches_.assign(kBatches, TBatch{});
    free_.clear();
    full_.clear();
    for (TBatch& b : batches_) free_.push_back(&b);
    done_ = stop_ = false;
    failure_ = nullptr;
    filling_ = nullptr;
    std::thread reader;
    try {
        reader = std::thread([&] { Produce(Reader, FileName); });
    } catch (const std::system_error&) {
        // No thread to be had: read on this one.
        direct_ = true;
        Reader.ReadMif(FileName);
        return;
    }
    try {
        Consume();
    } catch (...) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        reader.join();
        throw;
    }
    reader.join();
    batches_.clear();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TMifReadAhead::Produce(TMifReader& Reader, const std::string& FileName) {
    try {
        Reader.ReadMif(FileName);
    } catch (const TStopped&) {
    } catch (...) {
        failure_ = std::current_exception();
    }
    try {
        HandOver(true);
    } catch (const TStopped&) {
    }
}

// The batch being filled goes to the caller's thread; unless it was the
// last, the reader waits for an empty one.
void TMifReadAhead::HandOver(bool Last) {
    std::unique_lock<std::mutex> hold(lock_);
    if (filling_ != nullptr) (filling_->Used > 0 ? full_ : free_).push_back(filling_);
    filling_ = nullptr;
    if (Last) done_ = true;
    changed_.notify_all();
    if (Last) return;
    changed_.wait(hold, [&] { return stop_ || !free_.empty(); });
    if (stop_) throw TStopped{};
    filling_ = free_.back();
    free_.pop_back();
    filling_->Clear();
}

std::size_t TMifReadAhead::TBatch::Bytes() const {
    return Points.size() * sizeof(TMifPoint) + Cells.size() * sizeof(TCell) + Chars.size() + Used * sizeof(TEntry);
}

void TMifReadAhead::TBatch::Clear() {
    Used = 0;
    if (Points.capacity() * sizeof(TMifPoint) > 2 * kBatchBytes ||
        Cells.capacity() * sizeof(TCell) > 2 * kBatchBytes || Chars.capacity() > 2 * kBatchBytes) {
        std::vector<TMifPoint>().swap(Points);
        std::vector<TCell>().swap(Cells);
        std::string().swap(Chars);
    }
    Points.clear();
    Cells.clear();
    Chars.clear();
}

TMifReadAhead::TEntry& TMifReadAhead::NextEntry(TCall Call, int Percent) {
    if (filling_ == nullptr || filling_->Used >= kBatchObjects || filling_->Bytes() >= kBatchBytes) HandOver(false);
    TBatch& b = *filling_;
    if (b.Used == b.Entries.size()) b.Entries.emplace_back();
    TEntry& e = b.Entries[b.Used++];
    e.Call = Call;
    e.Percent = Percent;
    return e;
}

std::size_t TMifReadAhead::AddChars(std::string_view Text) {
    const std::size_t at = filling_->Chars.size();
    filling_->Chars.append(Text);
    return at;
}

void TMifReadAhead::MifObjectsBegin(int Percent) {
    if (direct_) return target_.MifObjectsBegin(Percent);
    NextEntry(TCall::Begin, Percent);
}

void TMifReadAhead::MifWarning(const std::string& Text) {
    if (direct_) return target_.MifWarning(Text);
    TEntry& e = NextEntry(TCall::Warning, 0);
    e.Text = AddChars(Text);
    e.TextSize = Text.size();
}

void TMifReadAhead::MifObject(const TMifObject& Obj, int Percent) {
    if (direct_) return target_.MifObject(Obj, Percent);
    TEntry& e = NextEntry(TCall::Object, Percent);
    TBatch& b = *filling_;
    CopyScalars(Obj, e.Head);
    e.Points = b.Points.size();
    b.Points.insert(b.Points.end(), Obj.Points.begin(), Obj.Points.end());
    e.PointsEnd = b.Points.size();
    e.Text = AddChars(Obj.Text);
    e.TextSize = Obj.Text.size();
    e.Clause = AddChars(Obj.Clause);
    e.ClauseSize = Obj.Clause.size();
    // Only the set cells travel; most cells of a wide table are empty.
    e.RowSize = Obj.Values.size();
    e.Cells = b.Cells.size();
    for (std::size_t j = 0; j < Obj.Values.size(); ++j) {
        const TSiteSem& v = Obj.Values[j];
        if (!IsSet(v)) continue;
        TCell& c = b.Cells.emplace_back();
        c.Column = j;
        c.Code = v.Code;
        c.Utf8 = v.Utf8;
        c.Value = AddChars(v.Value);
        c.ValueSize = v.Value.size();
        c.Name = AddChars(v.Name);
        c.NameSize = v.Name.size();
    }
    e.CellsEnd = b.Cells.size();
}

void TMifReadAhead::Consume() {
    for (;;) {
        TBatch* b = nullptr;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [&] { return !full_.empty() || done_; });
            if (full_.empty()) return;
            b = full_.front();
            full_.erase(full_.begin());
        }
        const std::size_t used = b->Used;
        for (std::size_t i = 0; i < used; ++i) Deliver(*b, b->Entries[i]);
        {
            const std::lock_guard<std::mutex> hold(lock_);
            free_.push_back(b);
        }
        changed_.notify_all();
    }
}

void TMifReadAhead::Deliver(const TBatch& B, const TEntry& E) {
    const std::string_view chars = B.Chars;
    switch (E.Call) {
    case TCall::Begin: target_.MifObjectsBegin(E.Percent); return;
    case TCall::Warning: target_.MifWarning(std::string(chars.substr(E.Text, E.TextSize))); return;
    case TCall::Object: break;
    }
    TMifObject& w = whole_;
    if (w.Values.size() != E.RowSize) {
        w.Values.assign(E.RowSize, TSiteSem{});
        wholeCells_.clear();
    }
    for (const std::size_t j : wholeCells_) ClearCell(w.Values[j]);
    wholeCells_.clear();
    for (std::size_t k = E.Cells; k < E.CellsEnd; ++k) {
        const TCell& c = B.Cells[k];
        TSiteSem& v = w.Values[c.Column];
        v.Code = c.Code;
        v.Utf8 = c.Utf8;
        v.Value.assign(chars.substr(c.Value, c.ValueSize));
        v.Name.assign(chars.substr(c.Name, c.NameSize));
        wholeCells_.push_back(c.Column);
    }
    CopyScalars(E.Head, w);
    const auto points = B.Points.begin();
    w.Points.assign(points + static_cast<std::ptrdiff_t>(E.Points), points + static_cast<std::ptrdiff_t>(E.PointsEnd));
    w.Text.assign(chars.substr(E.Text, E.TextSize));
    w.Clause.assign(chars.substr(E.Clause, E.ClauseSize));
    target_.MifObject(w, E.Percent);
    // A large object's room is not kept.
    if (w.Points.capacity() * sizeof(TMifPoint) > 2 * kBatchBytes) std::vector<TMifPoint>().swap(w.Points);
}

} // namespace sxfmif::detail
