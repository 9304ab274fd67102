/*
 * Turns the columns of a MIF/MID table into roles, and the cells of its rows into classification
 * codes, localizations and semantics of an SXF object. A plan comes first, made either from the
 * column names and the classifier or from an entry of the mapping table; cells are then converted
 * one at a time under the role of their column. With a mapping table, a matcher picks the first
 * rule a row holds, from hashed values built on the first request. Plans and matcher keep pointers
 * to the mapping input and the classifier's entries, so both must outlive the plan and stay
 * unchanged.
 */
#include "convert/detail/TableCodes.h"

#include "rsc/uRscClassifier.h"
#include "util/CodePage.h"
#include "util/NumText.h"
#include "util/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace sxfmif::detail {

namespace {

// "SEM123" with prefix "SEM": 123, when the rest is a semantic code 1..65535.
std::optional<std::int32_t> NumberedName(const std::string& upper, std::string_view prefix) {
    // The name must already be in upper case, and a bare "SEM" with nothing after it is no
    // numbered name.
    if (upper.size() <= prefix.size() || upper.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string_view digits = std::string_view(upper).substr(prefix.size());
    // Only digits pass, so "SEM+5" or "SEM 5" is refused whatever signs or blanks ParseInt would
    // take.
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    const auto n = ParseInt(digits);
    // The code is later stored in 16 bits: "SEM65536" would wrap to 0 there, so it is refused
    // here.
    if (!n || *n < 1 || *n > 0xFFFF) return std::nullopt;
    return static_cast<std::int32_t>(*n);
}

// A short name as a column name is written: characters other than ASCII
// letters, digits and '_' may have become '_'.
std::string Folded(std::string_view name) {
    // Works byte by byte and keeps the length: "Width-m" becomes "WIDTH_M", and a letter outside
    // ASCII gives one '_' for each of its bytes.
    std::string out;
    for (char c : name) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        out += keep ? c : '_';
    }
    return AsciiUpper(out);
}

// The exact short name is tried before the folded one. Folding can make two names equal ("A-B" and
// "A B" both give "A_B"); then the first in the classifier's order is taken.
const TRscSemantic* ByFoldedName(const TRscClassifier& rsc, std::string_view column) {
    if (const TRscSemantic* s = rsc.FindSemanticByShortName(column)) return s;
    const std::string folded = Folded(column);
    for (const auto& s : rsc.Semantics())
        if (!s.ShortName.empty() && Folded(s.ShortName) == folded) return &s;
    return nullptr;
}

// A short name, as it is or with the "_2", "_3" ... that kept it apart from
// another column of the same name.
const TRscSemantic* ByShortName(const TRscClassifier& rsc, const std::string& column) {
    // The whole name goes first, so a short name that itself ends in "_2" is found before its
    // ending is taken for a suffix.
    if (const TRscSemantic* s = ByFoldedName(rsc, column)) return s;
    const std::size_t underscore = column.rfind('_');
    if (underscore == std::string::npos || underscore + 1 >= column.size()) return nullptr;
    // "ROAD_2" goes on to be looked up as "ROAD"; "ROAD_X" does not, as its ending is no number.
    for (std::size_t i = underscore + 1; i < column.size(); ++i)
        if (column[i] < '0' || column[i] > '9') return nullptr;
    return ByFoldedName(rsc, std::string_view(column).substr(0, underscore));
}

// Compares only the start of the type, so "Decimal(10,2)" counts as numeric with its width and
// precision left on.
bool IsNumericType(std::string_view type) {
    const std::string t = AsciiUpper(Trim(type));
    for (const char* numeric : {"INTEGER", "SMALLINT", "LARGEINT", "FLOAT", "DECIMAL"})
        if (t.compare(0, std::strlen(numeric), numeric) == 0) return true;
    return false;
}

// A plain decimal ("-12.50") as an integer mantissa and a power-of-ten scale.
std::optional<std::pair<std::int64_t, int>> Decimal(std::string_view s) {
    // "-12.50" gives the mantissa -1250 and the scale -2: each digit after the point lowers the
    // scale by one.
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::int64_t m = 0;
    int scale = 0, digits = 0;
    bool point = false;
    for (char c : s) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        // Eighteen digits keep the mantissa below 10^18, which 64 bits hold without overflow.
        // Leading and trailing zeros count too.
        if (++digits > 18) return std::nullopt;
        m = m * 10 + (c - '0');
        if (point) --scale;
    }
    // An empty text, a lone sign or a lone point has no digits and is no number, while ".5" (5,
    // scale -1) and "5." (5, scale 0) are.
    if (digits == 0) return std::nullopt;
    return std::make_pair(negative ? -m : m, scale);
}

// m * 10^scale in the smallest kind that holds it; false, and nothing
// added, when m does not fit 32 bits.
bool AddDecimalSemantic(TSxfObj& obj, std::int32_t code, std::int64_t m, int scale) {
    // trailing zeros after the point say nothing about the value
    while (scale < 0 && m % 10 == 0) {
        // -1250 with scale -2 becomes -125 with scale -1. A zero mantissa stops when the scale
        // reaches 0. This must come before the range test: "100000000.00" fits 32 bits only once
        // its zeros are gone.
        m /= 10;
        ++scale;
    }
    if (m < std::numeric_limits<std::int32_t>::min() || m > std::numeric_limits<std::int32_t>::max()) return false;
    TSxfSemantic sem;
    sem.Code = static_cast<std::uint16_t>(code);
    // Byte is unsigned and the other two are signed, so 200 is a Byte, -1 and 300 are Shorts and
    // 40000 is an Int.
    const TSemKind kind = (m >= 0 && m <= 255)           ? TSemKind::Byte
                          : (m >= -32768 && m <= 32767) ? TSemKind::Short
                                                        : TSemKind::Int;
    sem.Kind = ToByte(kind);
    // The scale is a signed byte kept in an unsigned field: -1 is stored as 255. The caller has to
    // pass a scale that fits a signed byte.
    sem.Size = static_cast<std::uint8_t>(static_cast<std::int8_t>(scale));
    if (kind == TSemKind::Byte) {
        sem.Value[0] = static_cast<std::uint8_t>(m);
    } else if (kind == TSemKind::Short) {
        const auto v = static_cast<std::int16_t>(m);
        std::memcpy(sem.Value.data(), &v, 2);
    } else {
        const auto v = static_cast<std::int32_t>(m);
        std::memcpy(sem.Value.data(), &v, 4);
    }
    obj.Semantics.push_back(sem);
    return true;
}

// The eight bytes of the double are copied as they are, and Size is 0 because the value needs no
// decimal scale.
void AddDoubleSemantic(TSxfObj& obj, std::int32_t code, double d) {
    TSxfSemantic sem;
    sem.Code = static_cast<std::uint16_t>(code);
    sem.Kind = ToByte(TSemKind::Double);
    sem.Size = 0;
    std::memcpy(sem.Value.data(), &d, 8);
    obj.Semantics.push_back(sem);
}

// A coded value: a whole number.
void AddWholeSemantic(TSxfObj& obj, std::int32_t code, std::int64_t value) {
    // A coded value may be any unsigned 32-bit number. One above 2147483647, such as 3000000000,
    // goes in as a double, which still holds it exactly.
    if (!AddDecimalSemantic(obj, code, value, 0)) AddDoubleSemantic(obj, code, static_cast<double>(value));
}

// The text as a number, parsed once: a plain decimal of up to 18 digits
// exactly, any other number as a double; false, and nothing added, when
// the text is no number.
bool AddNumberSemantic(TSxfObj& obj, std::int32_t code, std::string_view text) {
    // A decimal whose mantissa is too large falls through to the double below: "3000000000.5" has
    // the mantissa 30000000005. Nothing has been added to the object by then, so the value is not
    // stored twice.
    if (const auto d = Decimal(text); d && d->second >= -127 && AddDecimalSemantic(obj, code, d->first, d->second))
        return true;
    const auto d = ParseDouble(text);
    if (!d) return false;
    AddDoubleSemantic(obj, code, *d);
    return true;
}

} // namespace

// The tests on a column's name run in a fixed order and the first that fits decides. The list of
// types may be shorter than the columns; a column without a type is simply not numeric by type.
TTableCodes PlanColumns(const TSemanticTable& columns, const std::vector<std::string>& types,
                        const TRscClassifier* rsc) {
    TTableCodes plan;
    plan.Columns.resize(columns.size());
    // A pass of its own, because an ID or NAME column may stand before the code column and its
    // role depends on whether there is one.
    for (const auto& c : columns) {
        const std::string name = AsciiUpper(c.Name);
        plan.HasCode = plan.HasCode || name == "CODE" || name == "CLCODE";
    }
    bool code = false, local = false;
    std::set<std::string> leadSeen;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string name = AsciiUpper(columns[i].Name);
        TColumnRole& role = plan.Columns[i];
        role.SemCode = columns[i].Code;
        // Only the first CODE or CLCODE column gives the code. A second one goes on through the
        // tests below and stays Other if none of them fits.
        if ((name == "CODE" || name == "CLCODE") && !code) {
            role.Kind = TColumnRole::Code;
            code = true;
        } else if (name == "LOCAL" && !local) {
            role.Kind = TColumnRole::Local;
            // The name is entered in leadSeen only when the tests before it hold, so the first ID
            // beside a code column is skipped and a second ID is judged like any other column.
            local = plan.HasLocal = true;
        } else if (plan.HasCode && (name == "ID" || name == "NAME" || name == "CLNAME" || name == "LAYER" || name == "ANGLE") &&
                   leadSeen.insert(name).second) {
            // written beside the code column to show what the code is (or,
            // ANGLE, the direction of a vector, which its points keep)
            role.Kind = TColumnRole::Skip;
        } else if (auto n = NumberedName(name, "SEM")) {
            // Numbered names come before the classifier's short names: "SEM5" is semantic 5 even
            // if some short name is spelled the same.
            role.Kind = TColumnRole::Semantic;
            role.SemCode = *n;
        } else if (auto sc = NumberedName(name, "SC_")) {
            role.Kind = TColumnRole::Semantic;
            // A classifier code outside 1..65535 would not fit the 16-bit field of a semantic, so
            // such a match leaves the column as Other.
            role.SemCode = *sc;
        } else if (const TRscSemantic* s = rsc ? ByShortName(*rsc, columns[i].Name) : nullptr;
                   s && s->Code >= 1 && s->Code <= 0xFFFF) {
            role.Kind = TColumnRole::Semantic;
            role.SemCode = static_cast<std::int32_t>(s->Code);
        }
        const bool numericColumn = i < types.size() && IsNumericType(types[i]);
        // Only Semantic columns get a classifier entry. An Other column therefore has no coded
        // values, and just its column type can make it numeric.
        role.Rsc = rsc && role.Kind == TColumnRole::Semantic ? rsc->FindSemantic(static_cast<std::uint32_t>(role.SemCode))
                                                             : nullptr;
        // A number where the classifier or the column type says so (a cell
        // that is no number stays text).
        role.Numeric = (role.Kind == TColumnRole::Semantic || role.Kind == TColumnRole::Other) &&
                       (numericColumn || (role.Rsc && role.Rsc->IsNumeric()));
    }
    return plan;
}

TTableCodes PlanMapped(const TMapInput& input, const TSemanticTable& columns, const std::vector<std::string>& types,
                       const TRscClassifier* rsc) {
    TTableCodes plan;
    plan.Map = &input;
    plan.Columns.resize(columns.size());
    std::unordered_map<std::string, std::size_t> positions; // folded name -> the first column of that name
    // emplace keeps the position already there, so of several columns with the same name the first
    // is the one that the entry's semantics and rules refer to.
    for (std::size_t i = 0; i < columns.size(); ++i)
        positions.emplace(FoldLetterCase(TextToUtf8(columns[i].Name, columns[i].Utf8)), i);
    // A name that is not among the columns gives columns.size(), one past the last position, which
    // the callers treat as "no such column".
    auto position = [&](const std::string& name) {
        const auto at = positions.find(FoldLetterCase(name));
        return at == positions.end() ? columns.size() : at->second;
    };
    // Every column first gets the role of one the entry does not name; the semantics below then
    // replace it where they apply.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        TColumnRole& role = plan.Columns[i];
        role.Kind = input.OthersNumbered ? TColumnRole::Other : TColumnRole::Skip;
        role.SemCode = columns[i].Code;
        role.Numeric = input.OthersNumbered && i < types.size() && IsNumericType(types[i]);
    }
    // Semantics are applied in order, so if two name the same column the later one decides. One
    // whose column is absent is passed over.
    for (const TMapSemantic& sem : input.Semantics) {
        const std::size_t i = position(sem.Column);
        if (i >= columns.size()) continue;
        TColumnRole& role = plan.Columns[i];
        role.Kind = sem.Code == 0 ? TColumnRole::Skip : TColumnRole::Semantic;
        role.SemCode = static_cast<std::int32_t>(sem.Code);
        role.Rsc = rsc && sem.Code != 0 ? rsc->FindSemantic(sem.Code) : nullptr;
        role.Numeric = (i < types.size() && IsNumericType(types[i])) || (role.Rsc && role.Rsc->IsNumeric());
        // A null pointer stands for "no value map", so AddMappedSemantic does not have to tell an
        // empty map from a missing one.
        role.ValueMap = sem.Values.empty() ? nullptr : &sem.Values;
    }
    for (const TMapRule& rule : input.Rules) {
        TPlannedRule planned{&rule, {}};
        // A test on an absent column is kept with its position past the end. Dropping it would
        // loosen the rule and let it hold for rows it was not meant for.
        for (const auto& [column, values] : rule.When) planned.Tests.emplace_back(position(column), &values);
        plan.Rules.push_back(std::move(planned));
    }
    return plan;
}

namespace {

// Tests of at most this many values are compared one by one.
constexpr std::size_t kFewValues = 8;

// -0.0 compares equal to 0, so both zeros come out as +0.0 and a lookup does not depend on how the
// index treats the sign.
double NumberKey(double value) { return value == 0 ? 0.0 : value; }

// A row's cell as the rules compare it: its text trimmed, in UTF-8, and the
// number it reads as (none for NaN, which equals nothing).
struct TCellKey {
    bool Ready = false;
    std::string Text;
    std::optional<double> Number;
};

// The key is made on first use and kept for the row, so a column tested by many rules is converted
// and parsed once. The caller's vector must not be resized while a returned reference is in use.
const TCellKey& KeyOf(std::vector<TCellKey>& keys, std::size_t slot, const TSiteSem& cell) {
    TCellKey& key = keys[slot];
    if (!key.Ready) {
        const std::string_view raw = Trim(cell.Value);
        key.Text = TextToUtf8(raw, cell.Utf8);
        key.Number = ParseDouble(raw);
        if (key.Number && std::isnan(*key.Number)) key.Number.reset();
        key.Ready = true;
    }
    return key;
}

// A number among the values is compared as a number, so 7 accepts the cell "7.0"; a text "7"
// accepts only the cell text "7".
bool AnyValue(const std::vector<TMapCell>& values, const TCellKey& key) {
    return std::any_of(values.begin(), values.end(), [&](const TMapCell& v) {
        return v.IsNumber ? key.Number && *key.Number == v.Number : v.Text == key.Text;
    });
}

} // namespace

// Works in two passes: forward to choose each rule's anchor and list its other tests, then
// backward to link the rules of each anchor value. Rules are stored by index, so FirstHolding must
// be given the same rules in the same order.
void TRuleMatcher::Build(const std::vector<TPlannedRule>& rules) {
    *this = TRuleMatcher();
    // Slots number the tested columns densely in the order they are met. Anchors and checks share
    // them, so one cell key serves both.
    std::unordered_map<std::size_t, std::uint32_t> slotOf;
    auto slot = [&](std::size_t column) {
        const auto [at, fresh] = slotOf.emplace(column, static_cast<std::uint32_t>(slots_.size()));
        if (fresh) slots_.push_back(column);
        return at->second;
    };
    // A rule of several tests is looked up by the one on the column with the
    // most distinct values: {"KIND": "road", "ID": 7} by its ID.
    std::vector<std::size_t> distinct;
    // The counts are needed only to choose between tests. When no rule has more than one, the list
    // stays empty and nothing below reads it.
    if (std::any_of(rules.begin(), rules.end(), [](const TPlannedRule& r) { return r.Tests.size() > 1; })) {
        std::vector<TValueSet> seen;
        for (const TPlannedRule& rule : rules)
            for (const auto& [column, values] : rule.Tests) {
                const std::uint32_t s = slot(column);
                if (s >= seen.size()) seen.resize(s + 1);
                for (const TMapCell& v : *values) {
                    if (v.IsNumber) seen[s].Numbers.Emplace(NumberKey(v.Number), 0);
                    else seen[s].Texts.Emplace(v.Text, 0);
                }
            }
        for (const TValueSet& set : seen) distinct.push_back(set.Texts.Size() + set.Numbers.Size());
    }
    std::vector<std::uint32_t> anchorTest(rules.size(), 0);
    firstCheck_.reserve(rules.size() + 1);
    for (std::size_t r = 0; r < rules.size(); ++r) {
        // Pushed before the test for an empty rule, so that entry r belongs to rule r even when
        // the rule has no checks.
        firstCheck_.push_back(static_cast<std::uint32_t>(checks_.size()));
        const auto& tests = rules[r].Tests;
        if (tests.empty()) {
            // A rule without tests holds for every row, so only the first one matters: no later
            // rule can come before it.
            if (fallback_ < 0) fallback_ = static_cast<int>(r);
            continue;
        }
        std::uint32_t anchor = 0;
        // On a tie the earlier test stays the anchor. With 2 distinct values for KIND and 500 for
        // ID, the ID test is chosen wherever it stands in the rule.
        for (std::uint32_t t = 1; t < tests.size(); ++t)
            if (distinct[slot(tests[t].first)] > distinct[slot(tests[anchor].first)]) anchor = t;
        anchorTest[r] = anchor;
        for (std::uint32_t t = 0; t < tests.size(); ++t) {
            if (t == anchor) continue;
            TCheck check{t, slot(tests[t].first), -1};
            if (tests[t].second->size() > kFewValues) {
                check.Set = static_cast<std::int32_t>(sets_.size());
                TValueSet& set = sets_.emplace_back();
                for (const TMapCell& v : *tests[t].second) {
                    if (v.IsNumber) set.Numbers.Emplace(NumberKey(v.Number), 0);
                    else set.Texts.Emplace(v.Text, 0);
                }
            }
            checks_.push_back(check);
        }
    }
    // The closing entry lets the checks of rule r run from firstCheck_[r] up to firstCheck_[r + 1]
    // for the last rule too.
    firstCheck_.push_back(static_cast<std::uint32_t>(checks_.size()));
    // Each value's rules in rising order: put in from the last rule.
    std::vector<std::int32_t> anchorOfSlot;
    // Each rule is put at the head of its value's list, so going backward leaves the lists rising.
    // If rules 2 and 5 share a value, 5 goes in first and 2 is then linked in front of it.
    // FirstHolding relies on this order to stop early.
    for (std::size_t r = rules.size(); r-- > 0;) {
        const auto& tests = rules[r].Tests;
        if (tests.empty()) continue;
        const auto& [column, values] = tests[anchorTest[r]];
        const std::uint32_t s = slot(column);
        if (s >= anchorOfSlot.size()) anchorOfSlot.resize(s + 1, -1);
        if (anchorOfSlot[s] < 0) {
            anchorOfSlot[s] = static_cast<std::int32_t>(anchors_.size());
            anchors_.emplace_back().Slot = s;
        }
        TAnchor& a = anchors_[static_cast<std::size_t>(anchorOfSlot[s])];
        if (a.Texts.Empty() && a.Numbers.Empty() && values->size() > kFewValues) {
            // one rule of many values: its buckets made at once
            const auto numbers = static_cast<std::size_t>(
                std::count_if(values->begin(), values->end(), [](const TMapCell& v) { return v.IsNumber; }));
            a.Texts.Reserve(values->size() - numbers);
            a.Numbers.Reserve(numbers);
        }
        const auto rule = static_cast<std::uint32_t>(r);
        // The head is changed in place inside the index, so it must be used before the next
        // Emplace. Rules are handled one at a time, so a repeated value of the same rule can only
        // be found at the head.
        auto put = [&](std::uint32_t& head) {
            if (head != kEnd && postings_[head].Rule == rule) return; // a value the test names twice
            postings_.push_back({rule, head});
            head = static_cast<std::uint32_t>(postings_.size() - 1);
        };
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < values->size(); ++i) {
            // Asks for the bucket needed eight values later while this one is filled. It affects
            // speed only; the result is the same without it.
            if (i + kAhead < values->size()) {
                const TMapCell& ahead = (*values)[i + kAhead];
                if (ahead.IsNumber) a.Numbers.Prefetch(NumberKey(ahead.Number));
                else a.Texts.Prefetch(ahead.Text);
            }
            const TMapCell& v = (*values)[i];
            if (v.IsNumber) put(*a.Numbers.Emplace(NumberKey(v.Number), kEnd).first);
            else put(*a.Texts.Emplace(v.Text, kEnd).first);
        }
    }
}

// Looks up the row's cell in each anchor column and follows the rules listed under its value,
// keeping the lowest index that holds. The cell keys are local to the call and no member is
// changed.
int TRuleMatcher::FirstHolding(const std::vector<TPlannedRule>& rules, const TSemanticTable& cells) const {
    std::vector<TCellKey> keys(slots_.size());
    // The other tests of a rule whose anchor the row meets.
    auto holds = [&](std::uint32_t r) {
        for (std::uint32_t c = firstCheck_[r]; c < firstCheck_[r + 1]; ++c) {
            const TCheck& check = checks_[c];
            const std::size_t column = slots_[check.Slot];
            // This is where a test on a column the table does not have fails, and its rule with
            // it.
            if (column >= cells.size()) return false;
            const TCellKey& key = KeyOf(keys, check.Slot, cells[column]);
            if (check.Set < 0) {
                if (!AnyValue(*rules[r].Tests[check.Test].second, key)) return false;
                continue;
            }
            const TValueSet& set = sets_[static_cast<std::size_t>(check.Set)];
            if (!set.Texts.Contains(key.Text) && !(key.Number && set.Numbers.Contains(NumberKey(*key.Number))))
                return false;
        }
        return true;
    };
    // Starting from the rule without tests means that only rules before it are looked at. kEnd is
    // above any rule index, so without such a rule all of them are.
    std::uint32_t best = fallback_ < 0 ? kEnd : static_cast<std::uint32_t>(fallback_);
    auto walk = [&](std::uint32_t posting) {
        for (; posting != kEnd; posting = postings_[posting].Next) {
            const std::uint32_t r = postings_[posting].Rule;
            // The list rises, so nothing after this rule can improve on the best one found.
            if (r >= best) return;
            if (holds(r)) {
                best = r;
                return;
            }
        }
    };
    // All anchors have to be visited, as each knows only its own rules: KIND may lead to rule 4
    // and ID afterwards to rule 2, which then wins. A cell "7" is looked up both as a text and as
    // a number.
    for (const TAnchor& anchor : anchors_) {
        const std::size_t column = slots_[anchor.Slot];
        if (column >= cells.size()) continue;
        const TCellKey& key = KeyOf(keys, anchor.Slot, cells[column]);
        if (const std::uint32_t* at = anchor.Texts.Find(key.Text)) walk(*at);
        if (key.Number)
            if (const std::uint32_t* at = anchor.Numbers.Find(NumberKey(*key.Number))) walk(*at);
    }
    return best == kEnd ? -1 : static_cast<int>(best);
}

// call_once lets several threads ask at the same time while one builds the index. Copies of a plan
// share the matcher, so the rules must not change after the first call.
int FirstRuleHolding(const TTableCodes& table, const TSemanticTable& cells) {
    TTableCodes::TLazyMatcher& lazy = *table.Matcher;
    std::call_once(lazy.Once, [&] { lazy.Matcher.Build(table.Rules); });
    return lazy.Matcher.FirstHolding(table.Rules, cells);
}

// Tries the column's value map, then the classifier's coded values, then a plain number, and last
// an ordinary cell. A text missing from the value map is not refused at once but goes on to the
// later steps.
bool AddMappedSemantic(TSxfObj& obj, const TColumnRole& role, std::string_view cell, bool utf8) {
    const std::string_view text = Trim(cell);
    if (role.ValueMap) {
        // the map is sorted by its texts
        const std::string key = TextToUtf8(text, utf8);
        // The binary search compares bytes, so the map must be sorted by its UTF-8 texts in that
        // order.
        const auto at = std::lower_bound(role.ValueMap->begin(), role.ValueMap->end(), key,
                                         [](const auto& entry, const std::string& k) { return entry.first < k; });
        if (at != role.ValueMap->end() && at->first == key) {
            AddWholeSemantic(obj, role.SemCode, at->second);
            return true;
        }
    }
    if (role.Rsc && !role.Rsc->Values.empty()) {
        // A value's name, else a number that is one of the coded values.
        std::uint32_t value = 0;
        bool known = false;
        if (!utf8)
            if (const auto named = role.Rsc->ValueOf(text)) {
                value = *named;
                known = true;
            }
        // A matching name wins over the number, and a number counts only if the classifier has a
        // value for it. The range is tested before the cast, or 4294967297 would wrap to 1 and
        // pass for that value.
        if (const auto n = ParseInt(text); !known && n && *n >= 0 && *n <= 0xFFFFFFFFLL &&
                                           role.Rsc->ValueName(static_cast<std::uint32_t>(*n))) {
            value = static_cast<std::uint32_t>(*n);
            known = true;
        }
        if (!known) return false;
        AddWholeSemantic(obj, role.SemCode, value);
        return true;
    }
    if (role.Rsc && role.Rsc->IsNumeric()) return AddNumberSemantic(obj, role.SemCode, text);
    // The column's own type still counts here: under a semantic that is not numeric, a number from
    // an Integer column is stored as a number.
    AddCellSemantic(obj, role, cell, utf8);
    return true;
}

std::optional<std::uint32_t> ParseCodeCell(std::string_view cell) {
    cell = Trim(cell);
    if (auto n = ParseInt(cell)) {
        // A whole number out of range is refused here and not tried again as a double.
        if (*n < 0 || *n > 0xFFFFFFFFLL) return std::nullopt;
        return static_cast<std::uint32_t>(*n);
    }
    // A code column read as a number may come back as "31120000.0".
    const auto d = ParseDouble(cell);
    // Refuses fractions such as "31120000.5". NaN fails the floor comparison, since it does not
    // equal itself, and infinity fails the upper limit, so the cast below gets only values it can
    // hold.
    if (!d || *d < 0 || *d > 4294967295.0 || std::floor(*d) != *d) return std::nullopt;
    return static_cast<std::uint32_t>(*d);
}

// Unlike a code cell, the text is not read a second time as a double.
std::optional<std::uint8_t> ParseLocalCell(std::string_view cell) {
    const auto n = ParseInt(Trim(cell));
    if (!n || *n < 0 || *n > 5) return std::nullopt;
    return static_cast<std::uint8_t>(*n);
}

void AddCellSemantic(TSxfObj& obj, const TColumnRole& role, std::string_view cell, bool utf8) {
    const std::string_view text = Trim(cell);
    // Coded value names are 1251 texts: a UTF-8 cell is none of them.
    if (role.Rsc && !role.Rsc->Values.empty() && !utf8) {
        if (auto v = role.Rsc->ValueOf(text)) {
            AddWholeSemantic(obj, role.SemCode, *v);
            return;
        }
    }
    // A text in a numeric column adds nothing here and goes on to be stored as a string.
    if (role.Numeric && AddNumberSemantic(obj, role.SemCode, text)) return;
    // The string is made from the cell as it came, not from the trimmed text used for the lookups
    // above.
    AddSxfTextSemantic(obj, role.SemCode, std::string(cell), utf8);
}

} // namespace sxfmif::detail
