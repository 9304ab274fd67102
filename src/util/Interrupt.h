#pragma once
// An interrupted run (Ctrl-C, SIGTERM, SIGHUP) ends without leaving files:
// the work that makes a file and registers it for removal, and the work that
// puts a pair of outputs in place, is uninterrupted; the interrupt stops new
// such work and waits, without blocking the handler, for what is under way.

namespace sxfmif {

// Work an interrupt lets finish. While any is under way on some thread, an
// interrupt only stops new ones; the thread that ends the last of them then
// ends the run. One begun after an interrupt never starts: its thread waits
// for the run's end. Nested ones on one thread count as one.
void BeginUninterrupted();
void EndUninterrupted() noexcept;

class TUninterrupted {
public:
    TUninterrupted() { BeginUninterrupted(); }
    ~TUninterrupted() { EndUninterrupted(); }
    TUninterrupted(const TUninterrupted&) = delete;
    TUninterrupted& operator=(const TUninterrupted&) = delete;
};

// The interrupt, called from a signal handler (safe there): no file is made
// after it. When no uninterrupted work is under way, the registered files
// are removed and end() is called at once; otherwise this returns and the
// thread that ends the last of that work does both. end() must not return
// (it ends the process). A second interrupt does nothing more.
void InterruptRun(void (*end)() noexcept) noexcept;

} // namespace sxfmif
