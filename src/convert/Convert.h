#pragma once
// The two conversions, callable from the command line, the window and the
// tests alike. Both throw sxfmif::Error (or a subclass) on any failure; their
// outputs appear only when complete.
#include "mif/uMidParser.h"
#include "records/uConvertTypes.h"
#include "rsc/uRscClassifier.h"
#include "sxf/uSxfParser.h"
#include "util/Error.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sxfmif {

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
};

struct TSxfToMifStats {
    std::string MifPath;
    std::string MidPath;
    std::int64_t Records = 0;     // records read in the conversion pass
    std::int64_t Objects = 0;     // MIF objects (and MID rows) written
    std::int64_t NoneObjects = 0; // of those, written as None (nothing drawable)
    std::int64_t Damaged = 0;     // records read in part
    std::int64_t Skipped = 0;     // records passed over as unreadable
    std::int64_t TemplatesWithoutText = 0; // label templates without any text, written as points
    // The sheet's passport texts (UTF-8) and the coordinate system found for
    // the MIF header.
    std::string Nomenclature;
    std::string SheetName;
    std::string CoordSys;
};

struct TMifToSxfSettings {
    std::string MifPath;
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
    // sheet name (empty: the MIF file's name followed by "/mid").
    std::string SheetNomenclature;
    std::string SheetName;
};

// The data-type item "from the MIF" falls back to.
inline constexpr int kDefaultDataTypeIndex = 1;

struct TMifToSxfStats {
    std::int64_t Objects = 0;                      // SXF records written (names object excluded)
    std::map<std::string, std::int64_t> PerClause; // converted MIF objects by clause ("POINT", "PLINE", ...)
    std::int64_t LeftOut = 0;                      // MIF objects that could not be stored
    std::vector<std::string> Warnings;
};

// The owner of a running conversion: the window or the command line. It
// holds the two parsers while the conversion runs and receives the reader's
// per-object notification.
class TConvertOwner : public TMifObjectReceiver {
public:
    TSxfParser* FSxfParser = nullptr;
    TMidParser* FMidParser = nullptr;
    TMifToSxfStats MifStats;
    // The classifier whose drawing parameters style the objects of SXF to
    // MIF/MID; none gives the usual styles.
    const TRscClassifier* StyleClassifier = nullptr;

    // The running percentage, 0..100.
    virtual void SetProgress(int Percent) { (void)Percent; }
    // Called after each object; false stops the conversion (TCancelled).
    virtual bool ProcessPendingEvents() { return true; }
    // Read each time an object is built.
    virtual TObjectCodeTexts CodeTexts() { return {}; }
    virtual void Warning(const std::string& Text) { MifStats.Warnings.push_back(Text); }

    // The per-object handler of MIF/MID to SXF: builds one SXF record from
    // the notified object and has FSxfParser write it.
    void WMMifObject(std::int32_t WParam, std::intptr_t LParam) override;
};

TSxfToMifStats ConvertSxfToMif(const std::string& SxfPath, const std::string& OutputFolder, TConvertOwner& Owner);
TMifToSxfStats ConvertMifToSxf(const TMifToSxfSettings& Settings, TConvertOwner& Owner);

// The integer rule for typed settings: optional blanks, sign, decimal digits
// or $/x/0x hexadecimal, to the end of the text; nullopt when it fails.
std::optional<std::int32_t> ParseSettingInt(const std::string& Text);

// Which coordinate system an open sheet's passport describes (its Bounds
// taken as the extent of its points), as a short name.
std::string SheetCoordSysName(const TSxfParser& Reader);

} // namespace sxfmif
