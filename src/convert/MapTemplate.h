#pragma once
// A mapping table to edit for mif2sxf --map, written from what MIF/MID
// pairs hold: each pair's geometry and columns, a rule per value of its text
// columns with few values (kMaxTemplateRuleValues), a default rule and every
// column under "semantics"; with a classifier, the objects and semantics
// their names suggest.
#include <cstddef>
#include <string>
#include <vector>

namespace sxfmif {

// A text column with more distinct values than this gets no rules.
constexpr std::size_t kMaxTemplateRuleValues = 50;

struct TMapTemplate {
    std::string Text;                  // the table (JSON with comments)
    std::vector<std::string> Warnings; // of reading the pairs
};

// The template of these MIF files (rscPath empty: no classifier); throws
// naming the file at fault, or two inputs of one name.
TMapTemplate MakeMapTemplate(const std::vector<std::string>& mifPaths, const std::string& rscPath);

// The same written to output (only when complete), which must not be one of
// the pairs' files; returns the warnings.
std::vector<std::string> WriteMapTemplate(const std::vector<std::string>& mifPaths, const std::string& rscPath,
                                          const std::string& output);

} // namespace sxfmif
