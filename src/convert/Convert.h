#pragma once
// The two conversions, callable from the command line, the window and the
// tests alike. Both throw sxfmif::Error (or a subclass) on any failure; their
// outputs appear only when complete.
#include "util/Error.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sxfmif {

class TSxfReader;

// The owner stopped a running conversion (for instance, its window closed).
class TCancelled : public Error {
public:
    TCancelled() : Error("the conversion was cancelled") {}
};

// The four classification-code texts, parsed when each object is built.
struct TObjectCodeTexts {
    std::string Line = "1000000001";
    std::string Area = "1000000002";
    std::string Point = "1000000003";
    std::string Label = "1000000004";
    bool operator==(const TObjectCodeTexts&) const = default;
};

// What SXF to MIF/MID writes besides geometry and semantics.
struct TSxfToMifSettings {
    // The classifier; when empty, a same-stem .rsc file beside the SXF file
    // (FindRscBeside), else none.
    std::string RscPath;
    bool FindRscBeside = true;
    // Only the ID and semantic columns: no CODE, LOCAL, NAME or LAYER, no
    // classifier names for semantic columns, coded values as numbers.
    bool Plain = false;
    // Coded semantic values as their numbers instead of their names.
    bool CodedAsNumbers = false;
    // One pair per classifier layer that holds objects (STEM_LAYER.mif/.mid),
    // plus one for codes the classifier does not know; needs a classifier.
    bool ByLayer = false;
    // The MIF charset the pairs are written in (a name FindCharset knows,
    // not Neutral); empty: WindowsCyrillic when it holds every text, else a
    // charset that does (ChooseCharset), with a warning naming it.
    std::string Charset;
};

struct TSxfToMifStats {
    std::string MifPath; // the (first) pair written
    std::string MidPath;
    std::vector<std::pair<std::string, std::string>> Pairs; // every pair written, MIF and MID
    std::string RscPath;          // the classifier used, empty for none
    std::int64_t UnknownCodes = 0; // records whose code the classifier lacks
    std::int64_t CodeChanged = 0;  // records whose code the pair does not carry
    std::int64_t LostSemantics = 0; // records with a semantic value no cell holds
    std::int64_t Records = 0;     // records read in the conversion pass
    std::int64_t Objects = 0;     // MIF objects (and MID rows) written
    std::int64_t NoneObjects = 0; // of those, written as None (nothing drawable)
    std::int64_t Damaged = 0;     // records read in part
    std::int64_t Skipped = 0;     // records passed over as unreadable
    std::int64_t StatedRecords = 0;  // the record count the header states
    std::int64_t MissingRecords = 0; // of those, how many were not read (the file ends early, or unreadable)
    // What the pair lacks of the sheet, for a person to read ("3084 of 4067
    // records missing: the file ends early"); empty when nothing was lost.
    // The owner also gets it as a warning.
    std::string Loss;
    std::int64_t TemplatesWithoutText = 0; // label templates without any text, written as points
    // The sheet's passport texts (UTF-8) and the coordinate system found for
    // the MIF header.
    std::string Nomenclature;
    std::string SheetName;
    std::string CoordSys;
    std::string Charset;              // the MIF charset written
    std::int64_t UnwritableChars = 0; // characters it lacks, written as '?'
};

struct TMifToSxfSettings {
    std::string MifPath;
    // When not empty: every pair, in this order, into one sheet (MifPath is
    // not used). The pairs must share one coordinate system.
    std::vector<std::string> MifPaths;
    std::string SxfPath;
    std::string ScaleText = "1:100000";
    std::string FirstSemCodeText = "1000";
    int DataTypeIndex = 1;
    // "From the MIF": the MIF's CoordSys places the sheet. Where the MIF has
    // none this system knows (none at all, NonEarth, or an unknown form) the
    // default data-type item is used, whatever DataTypeIndex says.
    bool DataTypeFromMif = false;
    bool KeepFieldNames = false;
    // Passport texts, UTF-8: the sheet nomenclature (empty: none) and the
    // sheet name (empty: the MIF file's name followed by "/mid"; for several
    // pairs, the SXF file's stem).
    std::string SheetNomenclature;
    std::string SheetName;
    // Classification codes, localizations and semantic codes from the
    // table's CODE (or CLCODE), LOCAL and SEMn (or SC_n) columns; false gives
    // every object the code of the settings for its kind and numbers every
    // column from the first semantic code.
    bool CodesFromTable = true;
    // A classifier whose semantic short names name columns, whose types say
    // how values are stored and whose coded value names turn back into
    // codes; empty for none.
    std::string RscPath;
    // The mapping table (JSON) that codes objects and names semantics by
    // the columns of each pair; empty for none.
    std::string MapPath;
    // Each pair is read on a thread of its own, ahead of the thread that
    // builds and writes its objects (the receiver's calls all stay on the
    // caller's thread). A batch that already keeps every processor busy
    // with conversions of its own turns this off.
    bool ReadAhead = true;
};

// What one pair of a sheet made of several gave.
struct TMifToSxfInput {
    std::string MifPath;
    std::int64_t Objects = 0;
    std::int64_t LeftOut = 0;
};

// A classification code and localization the sheet's objects took, with the
// classifier's name for it (UTF-8, empty without one).
struct TMifToSxfCodeUse {
    std::uint32_t Code = 0;
    std::uint8_t Local = 0;
    std::int64_t Objects = 0;
    std::string Name;
    // Of those, the objects without a semantic the classifier requires.
    std::int64_t LackRequired = 0;
};

// The data-type item "from the MIF" falls back to.
inline constexpr int kDefaultDataTypeIndex = 1;

struct TMifToSxfStats {
    std::int64_t Objects = 0;                      // SXF records written (names object excluded)
    std::int64_t CodeChanged = 0;   // records whose code did not come from the table
    std::int64_t LostSemantics = 0; // records with a cell that could not become a semantic
    std::map<std::string, std::int64_t> PerClause; // converted MIF objects by clause ("POINT", "PLINE", ...)
    std::int64_t LeftOut = 0;                      // MIF objects that could not be stored
    std::map<std::string, std::int64_t> LeftOutWhy; // of those, by reason ("no geometry", ...)
    // Of those, the objects that held geometry the SXF file lacks (every
    // reason but no geometry and no points: coordinates not numbers, too large).
    std::int64_t Lost = 0;
    std::vector<std::string> Warnings; // every warning the owner was given
    std::string CoordSys; // the coordinate system the passport names, as a short name
    std::vector<TMifToSxfInput> Inputs; // several pairs: each, in order
    // With a mapping table: the codes used, the rules that took no row (by
    // their place, "inputs.roads.rules[1]") and the rows no rule took.
    std::vector<TMifToSxfCodeUse> CodesUsed;
    std::vector<std::string> UnmatchedRules;
    std::int64_t FellBack = 0;
    // With a classifier: the objects written of codes it lacks (each code
    // and localization named in a warning).
    std::int64_t Unclassified = 0;
    // Damage in the pairs: objects the MIF text ends inside (written with
    // what was read of them), and MID rows beyond the last MIF object.
    std::int64_t ReadInPart = 0;
    std::int64_t SurplusRows = 0;

    // Something of the input did not reach the sheet as it was: objects left
    // out with their geometry, read in part, rows left over, codes the
    // classifier lacks. A batch counts it as a loss; --strict fails on it.
    bool WithLoss() const { return Lost > 0 || ReadInPart > 0 || SurplusRows > 0 || Unclassified > 0; }
};

// The owner of a running conversion: the window or the command line. The
// conversion tells it how far it got and what it met, and asks it whether to
// go on and which codes new objects take.
class TConvertOwner {
public:
    virtual ~TConvertOwner() = default;

    // The running percentage, 0..100.
    virtual void SetProgress(int Percent) { (void)Percent; }
    // Called after each object; false stops the conversion (TCancelled).
    virtual bool ProcessPendingEvents() { return true; }
    // Read each time an object is built.
    virtual TObjectCodeTexts CodeTexts() { return {}; }
    // Something was read with a guess or left out; the conversion goes on.
    virtual void Warning(const std::string& Text) { (void)Text; }
    // Called once, when the conversion has computed its outputs and is left
    // to wait for them to reach the disk (a batch starts the next file then).
    virtual void Syncing() {}
};

TSxfToMifStats ConvertSxfToMif(const std::string& SxfPath, const std::string& OutputFolder, TConvertOwner& Owner,
                               const TSxfToMifSettings& Settings);
inline TSxfToMifStats ConvertSxfToMif(const std::string& SxfPath, const std::string& OutputFolder,
                                      TConvertOwner& Owner) {
    return ConvertSxfToMif(SxfPath, OutputFolder, Owner, TSxfToMifSettings{});
}
TMifToSxfStats ConvertMifToSxf(const TMifToSxfSettings& Settings, TConvertOwner& Owner);

// The integer rule for typed settings: optional blanks, sign, decimal digits
// or $/x/0x hexadecimal, to the end of the text; nullopt when it fails.
std::optional<std::int32_t> ParseSettingInt(const std::string& Text);

// Which coordinate system an open sheet's passport describes (its Bounds
// taken as the extent of its points), as a short name.
// Warning, when given, receives what the sheet's frames overruled in its
// passport to place it, empty when nothing: "central meridian 40.1 does not
// fit the sheet's frames; zone 7 (39) does".
std::string SheetCoordSysName(const TSxfReader& Reader, std::string* Warning = nullptr);

} // namespace sxfmif
