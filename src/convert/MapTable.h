#pragma once
// The mapping table of MIF/MID to SXF (JSON): for each pair, by the stem of
// its MIF file, the rules that give its objects a classification code and a
// localization from its cells, and the semantics its columns become.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sxfmif {

class TRscClassifier;

// A value a rule compares a cell with: a text (exact, the cell trimmed) or a
// number (numeric equality).
struct TMapCell {
    bool IsNumber = false;
    std::string Text; // UTF-8
    double Number = 0;
};

struct TMapRule {
    std::string Place; // "inputs.roads.rules[1]"
    // Every column must hold one of its values.
    std::vector<std::pair<std::string, std::vector<TMapCell>>> When;
    std::uint32_t Code = 0;
    int Local = -1; // 0..5, or -1: from the geometry
};

struct TMapSemantic {
    std::string Place;  // "inputs.roads.semantics.NAME"
    std::string Column; // UTF-8, as the table names it
    std::uint32_t Code = 0; // 0: the column is not written
    std::string ShortName;  // the classifier's short name given for the code (UTF-8), empty when a code was given
    std::vector<std::pair<std::string, std::uint32_t>> Values; // cell text (UTF-8) -> coded value
};

struct TMapInput {
    std::string Key;   // as the table writes it ("*" takes every other pair)
    std::string Place; // "inputs.roads"
    std::vector<TMapRule> Rules;
    std::vector<TMapSemantic> Semantics;
    bool OthersNumbered = false; // columns not named: numbered as without a table
};

class TMapTable {
public:
    // Reads a table; throws FileError naming the file and the place of the
    // first fault.
    static TMapTable Load(const std::string& path);
    static TMapTable Parse(std::string_view text, const std::string& path);

    const std::string& Path() const { return path_; }
    const std::vector<TMapInput>& Inputs() const { return inputs_; }

    // The entry that takes the pair of this MIF file (its stem, letter case
    // ignored; else "*"); throws when none does.
    const TMapInput& ForPair(const std::string& mifPath) const;
    // Every column the entry names is one of the pair's (UTF-8 names,
    // letter case ignored); throws naming the pair and the column.
    void CheckColumns(const TMapInput& input, const std::string& mifPath, const std::vector<std::string>& columns) const;
    // Short names become codes, and every code, localization and value is
    // checked against the classifier (nullptr: short names are refused);
    // throws naming the place of the first fault and the classifier.
    void CheckClassifier(const TRscClassifier* rsc);

private:
    std::string path_;
    std::vector<TMapInput> inputs_;
};

// A text with ASCII and Cyrillic letters in lower case (UTF-8).
std::string FoldLetterCase(std::string_view utf8);

// The localization names of the table, 0..5; -1 for "auto"; nullopt-like -2
// for a name it does not know.
int MapLocalOf(std::string_view name);

} // namespace sxfmif
