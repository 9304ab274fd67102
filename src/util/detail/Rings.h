#pragma once
// The kernel's asynchronous I/O rings (io_uring through liburing), as the
// output files and the SXF read ahead use them. Only in a build that has
// liburing (SXFMIF_HAVE_URING); elsewhere nothing here is compiled.
#ifdef SXFMIF_HAVE_URING
struct io_uring;

namespace sxfmif::detail {

// A ring with room for `entries` requests, or nullptr where the system
// offers none.
io_uring* RingSetup(unsigned entries);
void RingDestroy(io_uring* ring);
// Submits the requests prepared on the ring, again when a signal
// interrupted the call; the number submitted, or a negative error.
int RingSubmit(io_uring* ring);

} // namespace sxfmif::detail
#endif
