#include "convert/detail/MifToSxfHandler.h"

#include "convert/detail/MifObjectBuilder.h"
#include "sxf/SxfWriter.h"

#include <algorithm>

namespace sxfmif::detail {

void TMifToSxfHandler::Warn(const std::string& Text) {
    stats_.Warnings.push_back(Text);
    owner_.Warning(Text);
}

void TMifToSxfHandler::MifObjectsBegin(int Percent) {
    owner_.SetProgress(std::clamp(Percent, 0, 100));
    // Nothing is written when no column table was given.
    writer_.WriteObject(writer_.NamesObject);
}

void TMifToSxfHandler::MifObject(const TMifObject& Obj, int Percent) {
    owner_.SetProgress(std::clamp(Percent, 0, 100));
    TBuiltSxfObject built = BuildSxfObject(Obj, owner_.CodeTexts(), table_);
    if (Obj.Kind >= 0 && !Obj.NotNumbers) {
        if (!built.CodeFromTable) ++stats_.CodeChanged;
        if (built.LostSemantic) ++stats_.LostSemantics;
    }
    for (const auto& w : built.Warnings) Warn(w);
    if (built.LeftOutWhy.empty()) {
        if (writer_.WriteObject(built.Obj)) {
            ++stats_.Objects;
            ++stats_.PerClause[Obj.Clause];
        } else {
            built.LeftOutKind = "too large";
            built.LeftOutWhy = "it does not fit an SXF record";
        }
    }
    if (!built.LeftOutWhy.empty()) Count(Obj, built);
    if (!owner_.ProcessPendingEvents()) throw TCancelled();
}

// An object left out: counted by its reason, and described unless it had no
// geometry at all (a pair may hold many such).
void TMifToSxfHandler::Count(const TMifObject& Obj, TBuiltSxfObject& Built) {
    ++stats_.LeftOut;
    ++stats_.LeftOutWhy[Built.LeftOutKind];
    if (Built.LeftOutKind != "no geometry" && Built.LeftOutKind != "no points") ++stats_.Lost;
    if (Obj.Kind >= 0 || Obj.NotNumbers) Warn(DescribeMifObject(Obj) + " is left out: " + Built.LeftOutWhy);
}

} // namespace sxfmif::detail
