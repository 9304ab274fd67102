#pragma once
// MID rows: the quoting of a cell when writing.
#include <string>
#include <string_view>

namespace sxfmif::detail {

// A quoted MID string: a '"' is doubled; a control character, which would
// end or break the row, becomes a blank.
void AppendMidString(std::string& Out, std::string_view Value);

} // namespace sxfmif::detail
