#pragma once
// The per-object handler of MIF/MID to SXF: builds one SXF record from each
// object the MIF reader delivers and has the SXF writer write it, counting
// what the conversion's result reports.
#include "convert/Convert.h"
#include "convert/detail/MifObjectBuilder.h"
#include "mif/MifReader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sxfmif {
class TSxfWriter;
class TRscClassifier;
}

namespace sxfmif::detail {

struct TTableCodes;
struct TBuiltSxfObject;

class TMifToSxfHandler final : public TMifObjectReceiver {
public:
    // Table: the roles of the columns when codes come from the table,
    // nullptr otherwise. Stats receives the counts and every warning.
    TMifToSxfHandler(TConvertOwner& Owner, TSxfWriter& Writer, const TTableCodes* Table, TMifToSxfStats& Stats)
        : owner_(Owner), writer_(Writer), table_(Table), stats_(Stats) {}

    // Objects follow: the field-names object goes first.
    void MifObjectsBegin(int Percent) override;
    void MifObject(const TMifObject& Obj, int Percent) override;
    void MifWarning(const std::string& Text) override { Warn(Text); }

    // A warning for the owner, kept in the result as well.
    void Warn(const std::string& Text);

    // A sheet of several pairs: the roles of the next pair's columns, the
    // share of the progress its reading fills (From..To of 100) and the
    // name its warnings begin with (empty: none).
    void SetTable(const TTableCodes* Table) { table_ = Table; }
    void SetSpan(double From, double To) {
        from_ = From;
        to_ = To;
    }
    void SetPairName(std::string Name) { pairName_ = std::move(Name); }

    // With a mapping table: the objects each rule coded (by its place) and
    // each code and localization written took.
    std::map<std::string, std::int64_t> RuleHits;
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::int64_t> CodeCounts;
    // The classifier whose required semantics objects are checked against,
    // and the objects of each code and localization that lack one.
    const TRscClassifier* Rsc = nullptr;
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::int64_t> LackRequired;
    // The objects written of each code and localization the classifier lacks.
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::int64_t> Unclassified;
    // A warning for each code and localization of Unclassified, counted in
    // the result; at the end of the sheet.
    void ReportUnclassified();
    // The end of a pair: a warning for each column whose cells did not fit
    // their semantic (the pair's columns name them).
    void FinishPair(const TSemanticTable& Columns);

private:
    std::optional<TKindCodes> kindCodes_; // parsed from codeTexts_
    TObjectCodeTexts codeTexts_;
    TBuiltSxfObject built_;               // the object being written
    void Count(const TMifObject& Obj, TBuiltSxfObject& Built);
    void Progress(int Percent);

    TConvertOwner& owner_;
    TSxfWriter& writer_;
    const TTableCodes* table_;
    TMifToSxfStats& stats_;
    double from_ = 0, to_ = 100;
    std::string pairName_;
    bool namesWritten_ = false;
    struct TMisfits {
        std::int64_t Count = 0;
        std::string First; // UTF-8
    };
    std::map<std::size_t, TMisfits> misfits_; // by column position
    void CountMapped(const TBuiltSxfObject& Built, const TMifObject& Obj, bool Written);
    void CountUnclassified(const TSxfObj& Obj);
};

} // namespace sxfmif::detail
