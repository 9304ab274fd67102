/*
 * Finds a record's classifier object by its code and localization, handing the variant search a
 * callback that reads the record's key semantics as numbers.
 */
#include "convert/Variant.h"

#include "records/SxfCodes.h"
#include "util/NumText.h"
#include "util/Text.h"

namespace sxfmif {

std::optional<double> SemanticNumberOf(const TSxfObj& Obj, std::uint32_t Code) {
    for (const TSxfSemantic& s : Obj.Semantics) {
        if (s.Code != Code) continue;
        if (auto n = SemanticNumber(s)) return n;
        // The first semantic with the code decides: a later duplicate is not tried, even when this
        // text does not parse.
        return ParseDouble(Trim(SemanticText(s)));
    }
    return std::nullopt;
}

const TRscObject* ClassifierObjectOf(const TRscClassifier& Rsc, const TSxfObj& Obj) {
    // The cast restores codes above 2147483647, which the signed field holds as negatives.
    return Rsc.FindVariant(static_cast<std::uint32_t>(Obj.Code), ToByte(LocalOf(Obj)),
                           [&Obj](std::uint32_t code) { return SemanticNumberOf(Obj, code); });
}

} // namespace sxfmif
