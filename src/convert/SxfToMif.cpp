// SXF to MIF/MID: one scan of the SXF file for the semantic catalogue and
// the extent, then one pass that writes every record as a MIF object and a
// MID row.
#include "convert/Convert.h"
#include "convert/detail/ParserScope.h"
#include "convert/Styles.h"
#include "convert/detail/SheetCrs.h"

#include "util/CodePage.h"
#include "util/Error.h"
#include "util/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

namespace sxfmif {

namespace {

// The pair is named after the SXF file, its extension replaced, in the output
// folder (beside the SXF file when none is given).
std::string MifPathFor(const std::string& sxfPath, const std::string& outputFolder) {
    namespace fs = std::filesystem;
    const fs::path input = PathFromUtf8(sxfPath);
    const fs::path folder = outputFolder.empty() ? input.parent_path() : PathFromUtf8(outputFolder);
    fs::path name = input.stem();
    name += ".mif";
    return Utf8FromPath(folder / name);
}

void RefuseInputAsOutput(const std::string& sxfPath, const std::string& target) {
    std::error_code ec;
    if (std::filesystem::equivalent(PathFromUtf8(sxfPath), PathFromUtf8(target), ec) && !ec)
        throw Error(target + ": the output would replace the SXF file being converted");
}

// k of n in percent, rounded to the nearest (ties to even), at most 100.
int Percent(std::int64_t k, std::int64_t n) {
    if (n <= 0 || k <= 0) return 0;
    if (k >= n) return 100;
    const std::int64_t num = k * 100;
    std::int64_t q = num / n;
    const std::int64_t twice = 2 * (num % n);
    if (twice > n || (twice == n && (q & 1) != 0)) ++q;
    return static_cast<int>(std::min<std::int64_t>(q, 100));
}

constexpr std::int64_t kEventInterval = 256;

// A passport text as UTF-8: code page 866 where the passport says DOS text,
// KOI8-R where it says so, else 1251.
std::string PassportText(const TSxfHeader& h, std::size_t offset, std::size_t width) {
    std::string raw = HeaderText(h, offset, width);
    switch (h[sxfoff::TextEncoding]) {
    case 0: raw = Cp866ToCp1251(raw); break;
    case 2: raw = Koi8rToCp1251(raw); break;
    default: break;
    }
    return Cp1251ToUtf8(raw);
}

} // namespace

std::string SheetCoordSysName(const TSxfParser& Reader) { return crs::Describe(detail::SheetCrs(Reader)); }

TSxfToMifStats ConvertSxfToMif(const std::string& SxfPath, const std::string& OutputFolder, TConvertOwner& Owner) {
    TSxfParser reader(&Owner, 0);
    TMidParser writer(&Owner, 1);
    detail::TParserScope attached(Owner, reader, writer);

    if (!reader.OpenSxf(SxfPath)) throw Error(reader.FailReason);
    int shown = 0;
    Owner.SetProgress(0);
    if (!Owner.ProcessPendingEvents()) throw TCancelled();

    TSxfSemanticArray catalogue;
    reader.CollectSemantics(catalogue);
    if (!Owner.ProcessPendingEvents()) throw TCancelled();

    const std::string mifPath = MifPathFor(SxfPath, OutputFolder);
    writer.SxfEllipsoid = reader.EllipsoidKind();
    writer.SxfProjection = reader.Header[sxfoff::ProjectionKind];
    writer.SheetScale = reader.ScaleDenominator();
    writer.AngleColumn = reader.RecordsByLocal[4] > 0;
    if (const TRscClassifier* rsc = Owner.StyleClassifier)
        writer.StyleOf = [rsc](const TSxfObj& obj) -> std::optional<TMifStyle> {
            const TRscObject* entry = rsc->FindObject(static_cast<std::uint32_t>(obj.Code), obj.Local & 15);
            if (!entry) return std::nullopt;
            return MifStyleOf(*entry, obj.Local & 15);
        };
    const crs::TCrs sheetCrs = detail::SheetCrs(reader);
    writer.CoordSysText = crs::CoordSysText(sheetCrs, detail::ExtentOf(reader.Bounds));
    writer.WriteMifHeader(mifPath, reader.EllipsoidKind() == 9, reader.PlaneUnit(), reader.Bounds, catalogue);
    RefuseInputAsOutput(SxfPath, writer.MifFileName);
    RefuseInputAsOutput(SxfPath, writer.MidFileName);

    // The progress follows the record count the header states; without one,
    // the position in the file.
    const std::int64_t stated = reader.RecordCount();
    std::error_code ec;
    const auto fileSize = static_cast<std::int64_t>(std::filesystem::file_size(PathFromUtf8(SxfPath), ec));

    TSxfToMifStats stats;
    stats.Nomenclature = PassportText(reader.Header, sxfoff::Nomenclature, 32);
    stats.SheetName = PassportText(reader.Header, sxfoff::SheetName, 32);
    stats.CoordSys = crs::Describe(sheetCrs);
    std::int64_t k = 0;
    for (bool ok = reader.FirstObject(); ok; ok = reader.NextObject()) {
        ++k;
        if (reader.RecordDamaged) ++stats.Damaged;
        // A field-names object leads the file only to name the columns.
        if (k > 1 || !reader.HasNamesObject()) {
            if (k >= std::numeric_limits<std::int32_t>::max())
                throw SxfFormatError(SxfPath, reader.RecordOffset, k, "too many records for the ID column");
            writer.WriteMifObject(static_cast<std::int32_t>(k + 1), reader.Current, catalogue);
        }
        const int percent = stated > 0 ? Percent(k, stated)
                                       : (ec || fileSize <= 0 ? 0 : Percent(reader.RecordOffset + reader.Current.Length, fileSize));
        const bool moved = percent != shown;
        if (moved) {
            shown = percent;
            Owner.SetProgress(percent);
        }
        if ((moved || k % kEventInterval == 0) && !Owner.ProcessPendingEvents()) throw TCancelled();
    }
    stats.Records = k;
    stats.Skipped = reader.SkippedRecords;

    writer.SaveFiles();
    reader.CloseSxf();
    if (shown != 100) Owner.SetProgress(100);

    stats.MifPath = writer.MifFileName;
    stats.MidPath = writer.MidFileName;
    stats.Objects = writer.ObjectsWritten;
    stats.NoneObjects = writer.NoneObjects;
    stats.TemplatesWithoutText = writer.TemplatesWithoutText;
    return stats;
}

} // namespace sxfmif
