#pragma once
// Reading a MIF/MID pair ahead of its conversion: the reader runs on a thread
// of its own and hands its objects over in batches, while the calling thread
// builds and writes them. The receiver sees the same calls in the same order
// as when the reader calls it directly, all on the calling thread; an error of
// the reader reaches the caller after the objects read before it.
#include "mif/MifReader.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sxfmif::detail {

class TMifReadAhead final : public TMifObjectReceiver {
public:
    // Threaded false: Read calls the reader on this thread and passes every
    // call straight to Target (as it does for a pair of very many columns).
    TMifReadAhead(TMifObjectReceiver& Target, bool Threaded) : target_(Target), threaded_(Threaded) {}

    // Reader.ReadMif(FileName) with this as Reader's receiver; returns when
    // the reader is done and Target has had every call.
    void Read(TMifReader& Reader, const std::string& FileName);

    // The reader's side.
    void MifObjectsBegin(int Percent) override;
    void MifObject(const TMifObject& Obj, int Percent) override;
    void MifWarning(const std::string& Text) override;

    // A batch closes at this many calls.
    static constexpr std::size_t kBatchObjects = 512;

private:
    enum class TCall : std::uint8_t { Begin, Object, Warning };
    // A batch holds its calls flat: every object's points, cells and texts
    // appended to the batch's own arrays, which keep their room from batch
    // to batch.
    struct TCell {
        std::size_t Column = 0;
        std::int32_t Code = 0;
        bool Utf8 = false;
        std::size_t Value = 0, ValueSize = 0, Name = 0, NameSize = 0; // in Chars
    };
    struct TEntry {
        TCall Call = TCall::Object;
        int Percent = 0;
        TMifObject Head;         // the object's scalars; its vectors and texts stay empty
        std::size_t RowSize = 0; // cells in the object's row
        std::size_t Points = 0, PointsEnd = 0, Cells = 0, CellsEnd = 0;
        std::size_t Text = 0, TextSize = 0, Clause = 0, ClauseSize = 0; // in Chars; Text is a warning's too
    };
    struct alignas(64) TBatch {
        std::vector<TEntry> Entries;
        std::vector<TMifPoint> Points;
        std::vector<TCell> Cells;
        std::string Chars;
        std::size_t Used = 0; // entries filled
        std::size_t Bytes() const;
        void Clear();
    };

    TEntry& NextEntry(TCall Call, int Percent);
    std::size_t AddChars(std::string_view Text);
    void Produce(TMifReader& Reader, const std::string& FileName);
    void HandOver(bool Last);
    void Consume();
    void Deliver(const TBatch& B, const TEntry& E);

    TMifObjectReceiver& target_;
    bool threaded_;
    bool direct_ = true; // this pair's calls go straight to target_

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<TBatch> batches_;         // every batch there is
    std::vector<TBatch*> free_, full_;    // under lock_: waiting to be filled, to be delivered
    bool done_ = false;                   // under lock_: the reader has handed over its last batch
    bool stop_ = false;                   // under lock_: the caller gave up; the reader stops
    std::exception_ptr failure_;          // the reader's error, set before done_
    TBatch* filling_ = nullptr;           // the reader's

    // The receiver's object: the whole row, whose set cells are cleared
    // before the next object's are put in.
    TMifObject whole_;
    std::vector<std::size_t> wholeCells_;
};

} // namespace sxfmif::detail
