#pragma once
// Opening an SXF file for the reading subcommands: a file that is missing or
// not SXF is an error with its reason.
#include "sxf/uSxfParser.h"
#include "util/Error.h"

namespace sxfmif::cli {

inline void OpenOrThrow(TSxfReader& parser, const std::string& path) {
    if (!parser.OpenSxf(path)) throw Error(parser.FailReason);
}

} // namespace sxfmif::cli
