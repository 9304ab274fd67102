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
};

// "MIF object 3 (REGION at line 12)".
std::string DescribeMifObject(const TMifObject& M);

TBuiltSxfObject BuildSxfObject(const TMifObject& M, const TObjectCodeTexts& Codes);

} // namespace sxfmif::detail
