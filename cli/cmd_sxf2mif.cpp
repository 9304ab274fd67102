#include "Commands.h"

namespace sxfmif::cli {

void RegisterSxf2Mif(CLI::App&, Action&) {}

} // namespace sxfmif::cli
