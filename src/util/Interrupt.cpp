#include "util/Interrupt.h"

#include "util/FileSystem.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace sxfmif {

namespace {

// The interrupt and the uninterrupted work under way, in one word: the count
// of threads inside such work, and the interrupt's bit.
constexpr unsigned kInterrupted = 1u << 31;
std::atomic<unsigned> gUninterrupted{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
std::atomic<void (*)() noexcept> gEndRun{nullptr};
thread_local int tUninterruptedDepth = 0;

[[noreturn]] void WaitForRunEnd() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

void EndInterruptedRun() noexcept {
    RemoveRegisteredFiles();
    if (auto end = gEndRun.load()) end();
}

} // namespace

void BeginUninterrupted() {
    if (tUninterruptedDepth++ > 0) return;
    unsigned v = gUninterrupted.load();
    do {
        if (v & kInterrupted) WaitForRunEnd();
    } while (!gUninterrupted.compare_exchange_weak(v, v + 1));
}

void EndUninterrupted() noexcept {
    if (--tUninterruptedDepth > 0) return;
    // The last work under way after an interrupt ends the run.
    if (gUninterrupted.fetch_sub(1) == kInterrupted + 1) EndInterruptedRun();
}

void InterruptRun(void (*end)() noexcept) noexcept {
    gEndRun.store(end);
    const unsigned before = gUninterrupted.fetch_or(kInterrupted);
    if (before == 0) EndInterruptedRun();
}

} // namespace sxfmif
