#pragma once
// MIF/MID to SXF with codes from the table: what each column of the MIF
// header stands for, and how a cell becomes a classification code, a
// localization or a semantic value.
#include "convert/MapTable.h"
#include "records/uConvertTypes.h"
#include "util/FlatIndex.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sxfmif {
class TRscClassifier;
struct TRscSemantic;
}

namespace sxfmif::detail {

struct TColumnRole {
    enum TKind { Other, Code, Local, Semantic, Skip };
    TKind Kind = Other;
    std::int32_t SemCode = 0;            // the semantic code of Other and Semantic columns
    const TRscSemantic* Rsc = nullptr;   // the classifier's entry for that code, if any
    bool Numeric = false;                // values stored as numbers where they read as numbers
                                         // (a numeric column, or a numeric semantic of the classifier)
    // The mapping table's value map of the column, when it has one.
    const std::vector<std::pair<std::string, std::uint32_t>>* ValueMap = nullptr;
};

// A rule of the mapping table over one pair's columns.
struct TPlannedRule {
    const TMapRule* Rule = nullptr;
    std::vector<std::pair<std::size_t, const std::vector<TMapCell>*>> Tests; // column position, its values
};

// Finds the first rule, in the table's order, whose every test a row holds,
// through hashes of the values the rules accept: each rule is looked up by
// one of its tests (its anchor: the test on the column with the most
// distinct values among the rules, so the most selective one), and only the
// rules whose anchor the row's cell meets have their other tests checked.
// A table of a million values costs a row about what a table of ten does.
class TRuleMatcher {
public:
    void Build(const std::vector<TPlannedRule>& rules);
    // The index of the rule, or -1 when none holds.
    int FirstHolding(const std::vector<TPlannedRule>& rules, const TSemanticTable& cells) const;

private:
    // The values of a test by their text (UTF-8, exact) and by their number
    // (numeric equality; both zeros as +0).
    struct TValueSet {
        TFlatIndex<std::string_view> Texts;
        TFlatIndex<double> Numbers;
    };
    // A column some rules are looked up by: value -> the first of its rules
    // in postings_.
    struct TAnchor {
        std::uint32_t Slot = 0; // the tested column's slot
        TFlatIndex<std::string_view> Texts;
        TFlatIndex<double> Numbers;
    };
    struct TPosting {
        std::uint32_t Rule;
        std::uint32_t Next; // the next rule of the same value (in rising order), or kEnd
    };
    struct TCheck {
        std::uint32_t Test = 0; // the rule's test
        std::uint32_t Slot = 0;
        std::int32_t Set = -1; // its values in sets_, or -1: few enough to compare one by one
    };
    static constexpr std::uint32_t kEnd = 0xFFFFFFFFu;

    std::vector<std::size_t> slots_; // the tested columns' positions, by slot
    std::vector<TAnchor> anchors_;
    std::vector<TPosting> postings_;
    std::vector<TCheck> checks_;            // the tests other than the anchor, rule by rule
    std::vector<std::uint32_t> firstCheck_; // per rule, and one past the last
    std::vector<TValueSet> sets_;
    int fallback_ = -1; // the first rule without tests
};

struct TTableCodes {
    std::vector<TColumnRole> Columns; // by column position
    bool HasCode = false;
    bool HasLocal = false;
    // With a mapping table: its entry for the pair and its rules; codes then
    // come from the rules and cells that do not fit their semantic are left out.
    const TMapInput* Map = nullptr;
    std::vector<TPlannedRule> Rules;
    // The rules' index, made when the first row asks for a rule (a plan
    // made only to learn its columns' semantics never does).
    struct TLazyMatcher {
        std::once_flag Once;
        TRuleMatcher Matcher;
    };
    std::shared_ptr<TLazyMatcher> Matcher = std::make_shared<TLazyMatcher>();
};

// The first rule of the mapping table, in its order, whose every test the
// row's cells hold; -1 for none.
int FirstRuleHolding(const TTableCodes& table, const TSemanticTable& cells);

// The roles of the columns: CODE or CLCODE the classification code, LOCAL
// the localization, SEMn or SC_n semantic n (or a classifier short name its
// semantic); ID, NAME, CLNAME and LAYER, written beside a code column, are
// not semantics. Any other column keeps the code the reader gave it.
TTableCodes PlanColumns(const TSemanticTable& columns, const std::vector<std::string>& types,
                        const TRscClassifier* rsc);

// The roles of the columns by the mapping table's entry: the columns it
// names become its semantics (0: none), the others are left out unless it
// numbers them (as the reader did).
TTableCodes PlanMapped(const TMapInput& input, const TSemanticTable& columns, const std::vector<std::string>& types,
                       const TRscClassifier* rsc);

// A cell under a semantic of the mapping table: false, and nothing added,
// when it does not fit the semantic (a value none of its coded values takes,
// a text under a numeric semantic).
bool AddMappedSemantic(TSxfObj& obj, const TColumnRole& role, std::string_view cell, bool utf8);

// A classification code cell: an unsigned 32-bit integer.
std::optional<std::uint32_t> ParseCodeCell(std::string_view cell);
// A localization cell: 0..5.
std::optional<std::uint8_t> ParseLocalCell(std::string_view cell);

// Adds the semantic of one cell: a coded value's name becomes its code, a
// number in a numeric column a numeric semantic, anything else a string.
// The cell is UTF-8 when utf8 is set, else code page 1251.
void AddCellSemantic(TSxfObj& obj, const TColumnRole& role, std::string_view cell, bool utf8 = false);

} // namespace sxfmif::detail
