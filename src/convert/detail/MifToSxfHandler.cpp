#include "convert/detail/MifToSxfHandler.h"

#include "convert/detail/MifObjectBuilder.h"
#include "sxf/SxfWriter.h"

#include <algorithm>

namespace sxfmif::detail {

void TMifToSxfHandler::Warn(const std::string& Text) {
    const std::string text = pairName_.empty() ? Text : pairName_ + ": " + Text;
    stats_.Warnings.push_back(text);
    owner_.Warning(text);
}

void TMifToSxfHandler::Progress(int Percent) {
    const double share = (to_ - from_) * std::clamp(Percent, 0, 100) / 100.0;
    owner_.SetProgress(std::clamp(static_cast<int>(from_ + share), 0, 100));
}

void TMifToSxfHandler::MifObjectsBegin(int Percent) {
    Progress(Percent);
    // Nothing is written when no column table was given; a sheet of several
    // pairs has it once, before the first pair's objects.
    if (!namesWritten_) writer_.WriteObject(writer_.NamesObject);
    namesWritten_ = true;
}

void TMifToSxfHandler::MifObject(const TMifObject& Obj, int Percent) {
    Progress(Percent);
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
