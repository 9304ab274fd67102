#pragma once
// The lines of a report for a person to read (info on a sheet, a pair, a
// classifier): "Label:" and its value lined up in one column, and lines of
// detail indented below them.
#include <string>
#include <string_view>

namespace sxfmif {

// The column the values of a report start in (the labels' width).
inline constexpr std::size_t kReportValueColumn = 18;

// "Label:" padded to the value column (a label as wide takes one space), the
// value and a line break.
inline void AddReportLine(std::string& out, std::string_view label, std::string_view value) {
    out += label;
    out.append(label.size() < kReportValueColumn ? kReportValueColumn - label.size() : 1, ' ');
    out += value;
    out += '\n';
}

// A line of detail under the last report line: indented by two spaces.
inline void AddReportDetail(std::string& out, std::string_view label, std::string_view value) {
    out += "  ";
    out += label;
    out += value;
    out += '\n';
}

} // namespace sxfmif
