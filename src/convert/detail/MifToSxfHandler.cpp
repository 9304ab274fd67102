/*
 * Turns the reader's calls into SXF records and tallies. For an object, the builder fills one
 * reused record, the writer takes or refuses it, and the outcome goes into the statistics or the
 * left-out counts. Misfitting cells and codes the classifier lacks are only tallied per object and
 * become warnings later, in FinishPair and ReportUnclassified. FinishPair reads the current table
 * and pair name, so it has to run before SetTable and SetPairName switch to the next pair.
 */
#include "convert/detail/MifToSxfHandler.h"
#include "sxf/detail/RecordCodec.h"

#include "convert/detail/MifObjectBuilder.h"
#include "convert/detail/TableCodes.h"
#include "records/SxfCodes.h"
#include "rsc/uRscClassifier.h"
#include "sxf/SxfWriter.h"
#include "util/CodePage.h"
#include "util/NumText.h"
#include "util/Text.h"

#include <algorithm>

namespace sxfmif::detail {

void TMifToSxfHandler::Warn(const std::string& Text) {
    const std::string text = pairName_.empty() ? Text : pairName_ + ": " + Text;
    stats_.Warnings.push_back(text);
    owner_.Warning(text);
}

void TMifToSxfHandler::Progress(int Percent) {
    // Maps the pair's own percentage into its span: with a span of 50 to 75, 40 percent gives 50 +
    // 25 * 0.4 = 60. Fractions are cut off by the cast below.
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
    // The owner's texts are asked for each object (a window may change them
    // while it converts); they are parsed again only when they changed.
    if (TObjectCodeTexts texts = owner_.CodeTexts(); !kindCodes_ || texts != codeTexts_) {
        // Parsed before the texts are moved away; should parsing throw, codeTexts_ keeps its old
        // value, so the next object tries again.
        kindCodes_ = KindCodesOf(texts);
        codeTexts_ = std::move(texts);
    }
    // One object built at a time, in the same place, so that its room is
    // used again.
    TBuiltSxfObject& built = built_;
    BuildSxfObject(Obj, *kindCodes_, table_, built);
    if (Obj.Cut) ++stats_.ReadInPart;
    // Counted before it is known whether the object gets written, so objects left out later are
    // included here.
    if (Obj.Kind >= 0 && !Obj.NotNumbers) {
        if (!built.CodeFromTable) ++stats_.CodeChanged;
        if (built.LostSemantic) ++stats_.LostSemantics;
    }
    for (const auto& w : built.Warnings) Warn(w);
    if (built.LeftOutWhy.empty()) {
        // A refusal by the writer is turned into a left-out reason, so the check after this block
        // must stay below it to count both the builder's and the writer's rejections.
        if (writer_.WriteObject(built.Obj)) {
            ++stats_.Objects;
            if (Rsc) CountUnclassified(built.Obj);
            ++stats_.PerClause[Obj.Clause];
            if (table_ && table_->Map) CountMapped(built, Obj, true);
        } else {
            built.LeftOutKind = "too large";
            built.LeftOutWhy = "it does not fit an SXF record (at most " +
                               FormatInt(detail::kMaxRecordLength >> 20) + " MB and " +
                               FormatInt(static_cast<std::int64_t>(detail::kMaxRecordPoints)) +
                               " points, as SXF readers take them)";
        }
    }
    if (!built.LeftOutWhy.empty()) Count(Obj, built);
    // Asked last, so that on cancelling the counts already include this object.
    if (!owner_.ProcessPendingEvents()) throw TCancelled();
}

void TMifToSxfHandler::CountMapped(const TBuiltSxfObject& Built, const TMifObject& Obj, bool Written) {
    // Rule is an index into the table's rules, while the hits are kept under the rule's Place; -1
    // means that no rule matched.
    if (Built.Rule >= 0) ++RuleHits[table_->Rules[static_cast<std::size_t>(Built.Rule)].Rule->Place];
    else ++stats_.FellBack;
    const std::pair<std::uint32_t, std::uint8_t> key{static_cast<std::uint32_t>(Built.Obj.Code), Built.Obj.Local};
    if (Written) ++CodeCounts[key];
    // A code without an exact match in the classifier has no list of required semantics, so
    // nothing is checked for it.
    if (const TRscObject* o = Written && Rsc ? Rsc->FindObjectExact(key.first, key.second) : nullptr) {
        const auto& sems = Built.Obj.Semantics;
        for (std::uint32_t code : o->Required)
            if (std::none_of(sems.begin(), sems.end(), [&](const auto& s) { return std::uint32_t{s.Code} == code; })) {
                // Stops at the first missing semantic: an object lacking three of them still
                // counts once.
                ++LackRequired[key];
                break;
            }
    }
    for (std::size_t column : Built.Misfits) {
        TMisfits& m = misfits_[column];
        // Only the first misfit's text is kept as the example; with three misfits Count reaches 3
        // and First stays that of the first.
        if (m.Count++ == 0) m.First = TextToUtf8(Trim(Obj.Values[column].Value), Obj.Values[column].Utf8);
    }
}

void TMifToSxfHandler::CountUnclassified(const TSxfObj& Obj) {
    const auto code = static_cast<std::uint32_t>(Obj.Code);
    const std::uint8_t local = ToByte(LocalOf(Obj));
    if (!Rsc->FindObjectNear(code, local)) ++Unclassified[{code, local}];
}

void TMifToSxfHandler::ReportUnclassified() {
    static constexpr const char* kLocals[] = {"line", "area", "point", "label", "vector", "template"};
    for (const auto& [key, n] : Unclassified) {
        Warn(FormatInt(n) + (n == 1 ? " object" : " objects") + " of code " + FormatInt(key.first) + " " +
             (key.second < 6 ? kLocals[key.second] : "?") + ": not in the classifier");
        stats_.Unclassified += n;
    }
    // Emptied so that a second call neither repeats the warnings nor adds the same objects to the
    // total again.
    Unclassified.clear();
}

void TMifToSxfHandler::FinishPair(const TSemanticTable& Columns) {
    for (const auto& [column, m] : misfits_) {
        const std::string name = column < Columns.size() ? TextToUtf8(Columns[column].Name, Columns[column].Utf8) : "?";
        const std::int32_t code = table_ && column < table_->Columns.size() ? table_->Columns[column].SemCode : 0;
        Warn("column " + name + ": " + FormatInt(m.Count) + " value" + (m.Count == 1 ? " does" : "s do") +
             " not fit semantic " + FormatInt(code) + " (the first: \"" + m.First + "\"); left out");
    }
    // The keys are column positions of this pair; left in place, they would be reported under the
    // next pair's column names.
    misfits_.clear();
}

// An object left out: counted by its reason, and described unless it had no
// geometry at all (a pair may hold many such).
void TMifToSxfHandler::Count(const TMifObject& Obj, TBuiltSxfObject& Built) {
    ++stats_.LeftOut;
    ++stats_.LeftOutWhy[Built.LeftOutKind];
    // An object with "no points" raises LeftOut but not Lost; one that is "too large" raises both.
    if (Built.LeftOutKind != "no geometry" && Built.LeftOutKind != "no points") ++stats_.Lost;
    if (Obj.Kind >= 0 || Obj.NotNumbers) Warn(DescribeMifObject(Obj) + " is left out: " + Built.LeftOutWhy);
}

} // namespace sxfmif::detail
