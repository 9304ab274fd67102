#pragma once
// Building one SXF object from one MIF object: a pure function of the object
// and the classification codes, which the per-object handler calls.
#include "convert/Convert.h"
#include "records/uConvertTypes.h"

#include <string>
#include <vector>

namespace sxfmif::detail {

struct TBuiltSxfObject {
    TSxfObj Obj;
    // Why the object cannot become an SXF record, empty when it can;
    // LeftOutKind is the short reason a summary counts ("no geometry").
    std::string LeftOutWhy;
    std::string LeftOutKind;
    std::vector<std::string> Warnings;
    // The classification code came from the table's code column; a cell
    // of the row could not become a semantic.
    bool CodeFromTable = false;
    bool LostSemantic = false;
    // With a mapping table: the rule that gave the code (-1: none, the
    // code of the settings for its kind) and the columns whose cells did not
    // fit their semantic.
    int Rule = -1;
    std::vector<std::size_t> Misfits;
};

struct TTableCodes;

// "MIF object 3 (REGION at line 12)".
std::string DescribeMifObject(const TMifObject& M);

// The codes of the settings for each kind of object, parsed once.
struct TKindCodes {
    std::int32_t Line = 0, Area = 0, Point = 0, Label = 0;
};
TKindCodes KindCodesOf(const TObjectCodeTexts& Codes);

// Table: the roles of the columns when codes, localizations and semantic
// codes come from the table; nullptr numbers every column as it stands.
// Built is cleared first; the room its points had is used again.
void BuildSxfObject(const TMifObject& M, const TKindCodes& Codes, const TTableCodes* Table, TBuiltSxfObject& Built);

} // namespace sxfmif::detail
