/*
 * Keeps each io_uring on the heap: the caller owns what RingSetup returns and gives it up through
 * RingDestroy.
 */
#include "util/detail/Rings.h"

#ifdef SXFMIF_HAVE_URING
#include <liburing.h>

#include <cerrno>
#include <memory>

namespace sxfmif::detail {

io_uring* RingSetup(unsigned entries) {
    auto ring = std::make_unique<io_uring>();
    // On failure the unique_ptr still owns the struct and frees it.
    if (io_uring_queue_init(entries, ring.get(), 0) != 0) return nullptr;
    return ring.release();
}

void RingDestroy(io_uring* ring) {
    io_uring_queue_exit(ring);
    delete ring;
}

int RingSubmit(io_uring* ring) {
    int submitted = 0;
    do {
        submitted = io_uring_submit(ring);
    } while (submitted == -EINTR);
    return submitted;
}

} // namespace sxfmif::detail
#endif
