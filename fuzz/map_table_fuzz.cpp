// Any byte string as a mapping table (mif2sxf --map): read it, find its
// entries for a few pair names, check the columns and semantics it names,
// plan each entry over the columns it names and code rows made of its own
// values. It must give a table or a clear refusal (an sxfmif::Error),
// nothing else; and the rule each row gets must be the first rule, in the
// table's order, whose every test the row holds, as trying the rules one by
// one finds. The table's own reading of JSON must take what a general JSON
// library takes (comments allowed) and refuse what it refuses.
#include "convert/MapTable.h"
#include "convert/detail/TableCodes.h"
#include "records/uConvertTypes.h"
#include "util/Error.h"
#include "util/NumText.h"
#include "util/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace sxfmif;

// The rows tried per entry: each rule's own values, and the same with the
// first tested cell taken from another rule.
constexpr std::size_t kRows = 48;

// The first rule whose every test the row holds, trying them in order.
int FirstHoldingOneByOne(const std::vector<detail::TPlannedRule>& rules, const TSemanticTable& cells) {
    for (std::size_t r = 0; r < rules.size(); ++r) {
        bool all = true;
        for (const auto& [column, values] : rules[r].Tests) {
            if (column >= cells.size()) {
                all = false;
                break;
            }
            const std::string_view text = Trim(cells[column].Value);
            const std::optional<double> number = ParseDouble(text);
            all = std::any_of(values->begin(), values->end(), [&](const TMapCell& v) {
                return v.IsNumber ? number && *number == v.Number : v.Text == text;
            });
            if (!all) break;
        }
        if (all) return static_cast<int>(r);
    }
    return -1;
}

// A value of a test as a cell holds it.
std::string CellText(const TMapCell& v, std::size_t variant) {
    if (!v.IsNumber) return variant % 3 == 2 ? " " + v.Text + " " : v.Text;
    return variant % 2 ? FormatShortest(v.Number) : FormatGeneral(v.Number);
}

void CodeRows(const TMapInput& input) {
    // The columns the entry names, as a pair in UTF-8 would have them.
    TSemanticTable columns;
    auto add = [&](const std::string& name) {
        if (std::none_of(columns.begin(), columns.end(), [&](const TSiteSem& c) { return c.Name == name; }))
            columns.push_back({0, {}, name, true});
    };
    for (const TMapRule& rule : input.Rules)
        for (const auto& [column, values] : rule.When) add(column);
    for (const TMapSemantic& sem : input.Semantics) add(sem.Column);
    const std::vector<std::string> types(columns.size(), "Char(20)");
    const detail::TTableCodes plan = detail::PlanMapped(input, columns, types, nullptr);
    const std::size_t n = plan.Rules.size();
    for (std::size_t row = 0; row < std::min(n, kRows) * 2; ++row) {
        const std::size_t r = row / 2;
        TSemanticTable cells(columns.size());
        for (TSiteSem& cell : cells) cell.Utf8 = true;
        const auto& tests = plan.Rules[r].Tests;
        for (std::size_t t = 0; t < tests.size(); ++t) {
            const auto& [column, values] = tests[t];
            if (column >= cells.size() || values->empty()) continue;
            cells[column].Value = CellText((*values)[(r + t) % values->size()], row);
        }
        if (row % 2 && !tests.empty()) {
            // the first tested cell of another rule, which may or may not hold
            const auto& other = plan.Rules[(r * 7 + 3) % n].Tests;
            if (!other.empty() && other[0].first < cells.size() && !other[0].second->empty())
                cells[other[0].first].Value = CellText(other[0].second->front(), row);
        }
        if (detail::FirstRuleHolding(plan, cells) != FirstHoldingOneByOne(plan.Rules, cells)) __builtin_trap();
    }
}

// The refusal of a text that is not JSON: "fuzz.json: line L, column C: the
// mapping table is not JSON as expected here", and nothing else (a key of
// the table may hold those words).
bool NotJsonRefusal(std::string_view what) {
    constexpr std::string_view head = "fuzz.json: line ";
    constexpr std::string_view tail = ": the mapping table is not JSON as expected here";
    if (!what.starts_with(head) || !what.ends_with(tail)) return false;
    const std::string_view place = what.substr(head.size(), what.size() - head.size() - tail.size());
    const std::size_t comma = place.find(", column ");
    const auto digits = [](std::string_view d) {
        return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return comma != std::string_view::npos && digits(place.substr(0, comma)) && digits(place.substr(comma + 9));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    StripUtf8Bom(text); // as a table's file is read
    // The library stops at a zero byte, which the table refuses anyway.
    const bool json = text.find('\0') == std::string_view::npos &&
                      nlohmann::json::accept(text, /*ignore_comments=*/true);
    try {
        TMapTable table = TMapTable::Parse(text, "fuzz.json");
        if (!json) __builtin_trap();
        for (const char* pair : {"/d/roads.mif", "/d/ROADS.MIF", "lakes", "/d/x.y.mif"}) {
            try {
                const TMapInput& input = table.ForPair(pair);
                std::vector<std::string> named;
                for (const TMapSemantic& sem : input.Semantics) named.push_back(sem.Column);
                table.CheckColumns(input, pair, named);
            } catch (const Error&) {
            }
        }
        for (const TMapInput& input : table.Inputs()) CodeRows(input);
        table.CheckClassifier(nullptr);
    } catch (const Error& e) {
        if (json && NotJsonRefusal(e.what())) __builtin_trap();
        if (!json) return 0;
    }
    return 0;
}
