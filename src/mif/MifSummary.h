#pragma once
// What a MIF/MID pair holds, read exactly as the conversion reads it: the
// header's facts, the objects per clause, the rows and the problems found,
// as a text for a person to read. Reading stops at the first error, which
// the summary then names.
#include <string>

namespace sxfmif {

struct TMifSummary {
    std::string Text; // one "Label: value" line each, ending in a line break
    bool Failed = false; // reading stopped at an error (named in Text)
};

// Throws nothing but std::bad_alloc: every error of the pair goes into the
// summary.
TMifSummary SummariseMif(const std::string& MifPath);

} // namespace sxfmif
