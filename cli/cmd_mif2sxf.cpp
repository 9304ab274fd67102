#include "Commands.h"

namespace sxfmif::cli {

void RegisterMif2Sxf(CLI::App&, Action&) {}

} // namespace sxfmif::cli
