// SXF to MIF/MID: one scan of the SXF file for the semantic catalogue and
// the extent, then one pass that writes every record as a MIF object and a
// MID row.
#include "convert/Convert.h"
#include "convert/Styles.h"
#include "convert/detail/SheetCrs.h"

#include "mif/MifWriter.h"
#include "rsc/uRscClassifier.h"
#include "convert/MapTable.h"
#include "convert/Variant.h"
#include "sxf/SxfReader.h"
#include "util/Charsets.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/NumText.h"
#include "util/OutputFile.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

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
constexpr std::int32_t kMaxCharWidth = 254;

// The layer part of a per-layer file name: ASCII letters, digits, '-' and
// '_' kept, anything else '_'.
// A name made fit to be part of a file name on any system: letters of any
// script, digits, '-' and '_' kept, anything else a '_' (one for a run of
// them, none at the ends), at most 64 bytes cut at a character's start.
// UTF-8 in and out.
std::string SafeFilePart(const std::string& name) {
    constexpr std::size_t kMaxBytes = 64;
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + n > name.size()) n = 1;
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          (c >= 0xC2 && n > 1);
        if (!keep) {
            gap = !out.empty();
            i += n;
            continue;
        }
        if (out.size() + (gap ? 1 : 0) + n > kMaxBytes) break;
        if (gap) out += '_';
        gap = false;
        out.append(name, i, n);
        i += n;
    }
    return out;
}

// The classifier of a conversion: the one named, else the one beside the SXF file.
std::unique_ptr<TRscClassifier> OpenClassifier(const std::string& sxfPath, const TSxfToMifSettings& settings) {
    std::string path = settings.RscPath;
    if (path.empty() && settings.FindRscBeside) path = FindClassifierBeside(sxfPath);
    if (path.empty()) return nullptr;
    return std::make_unique<TRscClassifier>(TRscClassifier::Load(path));
}

// Semantic columns take the classifier's short names; coded values written
// as names make their columns text wide enough for the longest name.
void NameCatalogue(TSxfSemanticArray& catalogue, const TRscClassifier& rsc, bool codedAsNames) {
    for (auto& rec : catalogue) {
        const TRscSemantic* sem = rsc.FindSemantic(static_cast<std::uint32_t>(rec.Code));
        if (!sem) continue;
        if (!sem->ShortName.empty()) rec.Name = sem->ShortName;
        if (codedAsNames && !sem->Values.empty()) {
            std::int32_t longest = 0, longestUtf8 = 0;
            for (const auto& v : sem->Values) {
                longest = std::max<std::int32_t>(longest, static_cast<std::int32_t>(v.Name.size()));
                longestUtf8 = std::max<std::int32_t>(longestUtf8, static_cast<std::int32_t>(Utf8Length(v.Name, false)));
            }
            rec.HasText = true;
            rec.MaxTextLen = std::min(kMaxCharWidth, std::max(rec.MaxTextLen, longest));
            rec.MaxTextUtf8 = std::min(kMaxCharWidth, std::max(rec.MaxTextUtf8, longestUtf8));
        }
    }
}

// The name a coded value is written as: only a name that reads back as the
// same value (no other value shares it); nullptr otherwise.
const std::string* CodedName(const TRscSemantic& sem, const TSxfSemantic& value) {
    if (!IsNumericKind(value.Kind) || SemanticIsFraction(value)) return nullptr;
    const auto n = SemanticNumber(value);
    if (!n || *n < 0 || *n > 4294967295.0) return nullptr;
    const auto v = static_cast<std::uint32_t>(*n);
    const std::string* name = sem.ValueName(v);
    if (!name || name->empty() || sem.ValueOf(*name) != v) return nullptr;
    return name;
}

// A record's semantics with its coded values replaced by their names, as
// text semantics, into names; false (names untouched) when it has no coded
// value to replace. Only the semantics are copied, never the points.
bool CodedNames(const TSxfObj& obj, const TRscClassifier& rsc, TSxfObjectSemantic& names) {
    bool any = false;
    for (const auto& s : obj.Semantics) {
        const TRscSemantic* sem = rsc.FindSemantic(s.Code);
        if (sem && !sem->Values.empty() && CodedName(*sem, s)) {
            any = true;
            break;
        }
    }
    if (!any) return false;
    names = obj.Semantics;
    for (auto& s : names) {
        const TRscSemantic* sem = rsc.FindSemantic(s.Code);
        const std::string* name = sem && !sem->Values.empty() ? CodedName(*sem, s) : nullptr;
        if (!name) continue;
        const std::size_t size = std::min<std::size_t>(name->size(), 255);
        s.Kind = ToByte(TSemKind::String1251);
        s.Utf8 = false;
        s.Size = static_cast<std::uint8_t>(size);
        s.Value.fill(0);
        std::copy_n(name->begin(), size, s.Value.begin());
    }
    return true;
}

// True when some semantic of the record has no cell to go to: a code that
// repeats within the record keeps only its first value.
bool LosesSemantic(const TSxfObj& obj) {
    const auto& sems = obj.Semantics;
    // A record holds a few entries: each against those before it, without
    // allocating; a long list through a sorted copy of its codes.
    if (sems.size() <= 32) {
        for (std::size_t i = 1; i < sems.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (sems[i].Code == sems[j].Code) return true;
        return false;
    }
    std::vector<std::uint16_t> codes;
    codes.reserve(sems.size());
    for (const auto& s : sems) codes.push_back(s.Code);
    std::sort(codes.begin(), codes.end());
    return std::adjacent_find(codes.begin(), codes.end()) != codes.end();
}

// The charset of the pairs: the one the settings name, else WindowsCyrillic
// when every text fits it, else one that holds every text of the sheet
// (those of the classifier that may be written included), said in a warning.
const TCharset& PairCharset(const std::string& sxfPath, const TSxfToMifSettings& settings, const TSxfReader& reader,
                            const TRscClassifier* rsc, TConvertOwner& owner) {
    if (!settings.Charset.empty()) {
        const TCharset* named = FindCharset(settings.Charset);
        if (!named || named->Form == TCharset::TForm::Neutral)
            throw Error("the charset \"" + settings.Charset + "\" cannot be written; use one of WindowsCyrillic, "
                        "WindowsLatin1, ..., ISO8859_1, ..., CodePage437, ..., UTF-8");
        return *named;
    }
    if (!reader.TextCensus.Beyond1251()) return Cp1251Charset();
    TTextCensus census = reader.TextCensus;
    if (rsc) {
        for (const auto& o : rsc->Objects()) census.Add(o.Name, false);
        for (const auto& l : rsc->Layers()) census.Add(l.ShortName, false);
        for (const auto& s : rsc->Semantics()) {
            census.Add(s.ShortName, false);
            for (const auto& v : s.Values) census.Add(v.Name, false);
        }
    }
    const TCharset& chosen = ChooseCharset(census);
    owner.Warning(sxfPath + ": some texts have characters that code page 1251 lacks (the first: " +
                  DescribeChar(census.FirstBeyond1251()) + "); the MIF/MID files are written with Charset \"" +
                  chosen.Name + "\"");
    return chosen;
}

// The pairs being written: one, or one per layer created when its first
// object comes. All are saved together at the end.
class TPairs {
public:
    TPairs(TConvertOwner& owner, TMifWriter& first, const TSxfReader& reader, const TSxfSemanticArray& catalogue,
           std::vector<std::pair<std::string, std::string>> lead)
        : owner_(owner), first_(first), reader_(reader), catalogue_(catalogue), lead_(std::move(lead)) {}

    // The writer of the single pair.
    TMifWriter& Single(const std::string& mifPath) {
        Open(first_, mifPath);
        return first_;
    }

    // The writer of a layer's pair (key -1 for unknown codes), its file
    // STEM_PART.mif in the folder of `basePath`.
    TMifWriter& ForLayer(int key, const std::string& part, const std::string& basePath) {
        auto it = byKey_.find(key);
        if (it != byKey_.end()) return *it->second;
        const std::filesystem::path base = PathFromUtf8(basePath);
        const std::string stem = Utf8FromPath(base.stem());
        std::string name = stem + "_" + part;
        for (int n = 2; usedNames_.count(FoldLetterCase(name)) != 0; ++n) name = stem + "_" + part + "_" + FormatInt(n);
        usedNames_.insert(FoldLetterCase(name));
        TMifWriter* writer = &first_;
        if (!firstUsed_) {
            firstUsed_ = true;
        } else {
            extra_.push_back(std::make_unique<TMifWriter>());
            writer = extra_.back().get();
        }
        Open(*writer, Utf8FromPath(base.parent_path() / PathFromUtf8(name + ".mif")));
        byKey_.emplace(key, writer);
        order_.push_back(writer);
        return *writer;
    }

    // Saves every pair: all bytes reach the disk first, then the pairs are
    // put in place one after the other; when one fails, those already in
    // place are removed again.
    void SaveAll(TSxfToMifStats& stats) {
        if (order_.empty()) order_.push_back(&first_);
        owner_.Syncing();
        for (TMifWriter* w : order_) w->Flush();
        std::vector<TMifWriter*> saved;
        try {
            for (TMifWriter* w : order_) {
                w->SaveFiles();
                saved.push_back(w);
            }
        } catch (...) {
            for (TMifWriter* w : saved) {
                RemoveFile(w->MifFileName);
                RemoveFile(w->MidFileName);
            }
            throw;
        }
        for (TMifWriter* w : order_) {
            stats.Pairs.emplace_back(w->MifFileName, w->MidFileName);
            stats.Objects += w->ObjectsWritten;
            stats.NoneObjects += w->NoneObjects;
            stats.TemplatesWithoutText += w->TemplatesWithoutText;
        }
        stats.MifPath = order_.front()->MifFileName;
        stats.MidPath = order_.front()->MidFileName;
    }

    bool Empty() const { return order_.empty(); }

    // Characters that the pairs' charset lacks, written as '?', and the first.
    std::pair<std::int64_t, char32_t> Unwritable() const {
        std::pair<std::int64_t, char32_t> u{0, 0};
        for (const TMifWriter* w : order_) {
            if (u.first == 0) u.second = w->FirstUnwritable();
            u.first += w->UnwritableChars();
        }
        return u;
    }

    // The sheet's system, for every pair's header.
    crs::TCrs Crs;
    // The charset every pair is written in.
    const TCharset* Charset = nullptr;
    // The classifier whose drawing parameters style the objects; none gives
    // the usual styles.
    const TRscClassifier* StyleClassifier = nullptr;
    // The classifier object of the record being written (the variant its
    // key semantics select), which styles it.
    const TRscObject* Entry = nullptr;

private:
    void Open(TMifWriter& w, const std::string& mifPath) {
        w.SheetScale = reader_.ScaleDenominator();
        w.AngleColumn = reader_.RecordsByLocal[IndexOf(TLocal::Vector)] > 0;
        if (StyleClassifier) w.StyleOf = [this](const TSxfObj& obj) { return StyleOf(obj); };
        w.LeadColumns = lead_;
        w.Crs = Crs;
        w.OutCharset = Charset;
        w.WriteMifHeader(mifPath, reader_.PlaneUnit(), reader_.Bounds, catalogue_);
        RefuseInputAsOutput(reader_.FileName(), w.MifFileName);
        RefuseInputAsOutput(reader_.FileName(), w.MidFileName);
    }

    // The style of a record, made once per classifier object and localization.
    const TMifStyle* StyleOf(const TSxfObj& obj) {
        const int local = ToByte(LocalOf(obj));
        const TRscObject* entry = Entry;
        // A code the classifier lacks: a plain grey outline, no fill, so that
        // what the classifier does not draw never hides what it does.
        static const TMifStyle unknown{"Pen (1,2,8421504)", "Brush (1,0)", "", "", 0};
        if (!entry) return &unknown;
        auto it = styles_.find({entry, local});
        if (it == styles_.end()) it = styles_.emplace(std::make_pair(entry, local), MifStyleOf(*entry, local)).first;
        return it->second ? &*it->second : nullptr;
    }

    TConvertOwner& owner_;
    TMifWriter& first_;
    const TSxfReader& reader_;
    const TSxfSemanticArray& catalogue_;
    std::vector<std::pair<std::string, std::string>> lead_;
    bool firstUsed_ = false;
    std::vector<std::unique_ptr<TMifWriter>> extra_;
    std::map<int, TMifWriter*> byKey_;
    std::vector<TMifWriter*> order_;
    std::set<std::string> usedNames_;
    std::map<std::pair<const TRscObject*, int>, std::optional<TMifStyle>> styles_;
};

// What a conversion pass lost of the sheet, empty when nothing: records the
// header states and the pass did not read (and why), unreadable places
// where the count cannot tell, records read in part.
std::string LossText(const TSxfToMifStats& s, bool endsInRecord) {
    std::vector<std::string> parts;
    const std::int64_t inside = s.Skipped - (endsInRecord ? 1 : 0); // unreadable places before the end
    if (s.MissingRecords > 0) {
        const char* why = inside == 0    ? "the file ends early"
                          : endsInRecord ? "the file ends early, and unreadable records were passed over"
                                         : "unreadable records were passed over";
        parts.push_back(FormatInt(s.MissingRecords) + " of " + FormatInt(s.StatedRecords) + " records missing: " + why);
    } else if (s.Skipped > 0) {
        parts.push_back("unreadable bytes passed over at " + FormatInt(s.Skipped) + (s.Skipped == 1 ? " place" : " places") +
                        "; records may be missing");
    }
    if (s.Damaged > 0)
        parts.push_back(FormatInt(s.Damaged) + (s.Damaged == 1 ? " record" : " records") + " damaged: read in part");
    std::string text;
    for (const auto& p : parts) text += (text.empty() ? "" : "; ") + p;
    return text;
}

// CODE holds any unsigned 32-bit code exactly; LOCAL the localization;
// with a classifier, NAME and LAYER its names for them. None when plain.
std::vector<std::pair<std::string, std::string>> LeadColumns(bool plain, bool classifier) {
    std::vector<std::pair<std::string, std::string>> lead;
    if (plain) return lead;
    lead = {{"CODE", "Decimal(10,0)"}, {"LOCAL", "Smallint"}};
    if (classifier) lead.insert(lead.end(), {{"NAME", "Char(32)"}, {"LAYER", "Char(32)"}});
    return lead;
}

// The progress of the conversion pass: the record count the header states;
// without one, the position in the file. Events are processed when the
// percentage moves and every kEventInterval records.
class TProgress {
public:
    TProgress(TConvertOwner& owner, const std::string& sxfPath, std::int64_t stated) : owner_(owner), stated_(stated) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(PathFromUtf8(sxfPath), ec);
        fileSize_ = ec ? 0 : static_cast<std::int64_t>(size);
    }
    // After the k-th record, which ends at byte `end`.
    void After(std::int64_t k, std::int64_t end) {
        const int percent = stated_ > 0 ? Percent(k, stated_) : (fileSize_ <= 0 ? 0 : Percent(end, fileSize_));
        const bool moved = percent != shown_;
        if (moved) {
            shown_ = percent;
            owner_.SetProgress(percent);
        }
        if ((moved || k % kEventInterval == 0) && !owner_.ProcessPendingEvents()) throw TCancelled();
    }
    void Finish() {
        if (shown_ != 100) owner_.SetProgress(100);
    }

private:
    TConvertOwner& owner_;
    std::int64_t stated_;
    std::int64_t fileSize_ = 0;
    int shown_ = 0;
};

// Writes each record as a MIF object and a MID row: the lead cells from its
// code and the classifier, the pair it belongs to, its coded values as names
// where asked.
class TRecordPass {
public:
    TRecordPass(const TSxfToMifSettings& settings, const TRscClassifier* rsc, const TSxfSemanticArray& catalogue,
                TPairs& pairs, TMifWriter& single, std::string mifPath, TSxfToMifStats& stats)
        : settings_(settings), rsc_(rsc), catalogue_(catalogue), pairs_(pairs), single_(single),
          mifPath_(std::move(mifPath)), stats_(stats),
          codedAsNames_(rsc && !settings.Plain && !settings.CodedAsNumbers) {}

    // Obj's semantics are lent to the writer with coded values as names, and
    // given back.
    void Write(TSxfObj& obj, std::int32_t id) {
        const auto code = static_cast<std::uint32_t>(obj.Code);
        const std::uint8_t local = ToByte(LocalOf(obj));
        const TRscObject* known = rsc_ ? ClassifierObjectOf(*rsc_, obj) : nullptr;
        const TRscLayer* layer = known ? rsc_->LayerOf(*known) : nullptr;
        if (rsc_ && !known) ++stats_.UnknownCodes;
        pairs_.Entry = known;
        LeadCells(code, local, known, layer);
        TMifWriter& w = WriterFor(layer);
        w.LeadCells = cells_;
        if (LosesSemantic(obj)) ++stats_.LostSemantics;
        if (!codedAsNames_ || !CodedNames(obj, *rsc_, names_)) {
            w.WriteMifObject(id, obj, catalogue_);
            return;
        }
        struct TGiveBack {
            TSxfObj& Obj;
            TSxfObjectSemantic& Names;
            ~TGiveBack() { Obj.Semantics.swap(Names); }
        } giveBack{obj, names_};
        obj.Semantics.swap(names_);
        w.WriteMifObject(id, obj, catalogue_);
    }

private:
    void LeadCells(std::uint32_t code, std::uint8_t local, const TRscObject* known, const TRscLayer* layer) {
        cells_.clear();
        if (settings_.Plain) {
            ++stats_.CodeChanged;
            return;
        }
        cells_.push_back(FormatInt(static_cast<std::int64_t>(code)));
        cells_.push_back(FormatInt(local));
        if (!rsc_) return;
        cells_.push_back(TMifWriter::QuoteMidString(known ? known->Name : std::string()));
        cells_.push_back(TMifWriter::QuoteMidString(layer ? layer->ShortName : std::string()));
    }

    // The single pair, or the pair of the record's layer (that of unknown
    // codes when it has none).
    TMifWriter& WriterFor(const TRscLayer* layer) {
        if (!settings_.ByLayer) return single_;
        if (!layer) return pairs_.ForLayer(-1, "unknown", mifPath_);
        // The layer's name, else its short name, else its number.
        std::string part = SafeFilePart(Cp1251ToUtf8(layer->Name));
        if (part.empty()) part = SafeFilePart(Cp1251ToUtf8(layer->ShortName));
        if (part.empty()) part = "layer" + FormatInt(layer->Number);
        return pairs_.ForLayer(layer->Number, part, mifPath_);
    }

    const TSxfToMifSettings& settings_;
    const TRscClassifier* rsc_;
    const TSxfSemanticArray& catalogue_;
    TPairs& pairs_;
    TMifWriter& single_;
    std::string mifPath_;
    TSxfToMifStats& stats_;
    bool codedAsNames_;
    TSxfObjectSemantic names_;
    std::vector<std::string> cells_;
};

// The conversion pass over every record; what it read goes into stats.
void WriteRecords(TSxfReader& reader, TRecordPass& pass, TProgress& progress, TSxfToMifStats& stats) {
    std::int64_t k = 0;
    for (bool ok = reader.FirstObject(); ok; ok = reader.NextObject()) {
        ++k;
        if (reader.RecordDamaged) ++stats.Damaged;
        // A field-names object leads the file only to name the columns.
        if (k > 1 || !reader.HasNamesObject()) {
            if (k >= std::numeric_limits<std::int32_t>::max())
                throw SxfFormatError(reader.FileName(), reader.RecordOffset, k, "too many records for the ID column");
            pass.Write(reader.Current, static_cast<std::int32_t>(k + 1));
        }
        progress.After(k, reader.RecordOffset + reader.Current.Length);
    }
    const std::int64_t stated = reader.RecordCount();
    stats.Records = k;
    stats.Skipped = reader.SkippedRecords;
    stats.StatedRecords = stated;
    stats.MissingRecords = stated > k ? stated - k : 0;
    stats.Loss = LossText(stats, reader.EndsInRecord);
}

// The warnings about the pairs written: characters the charset lacks,
// templates written as points, what the pairs lack of the sheet.
void WarnAboutPairs(const std::string& sxfPath, const TSxfToMifStats& stats, const std::pair<std::int64_t, char32_t>& unwritable,
                    TConvertOwner& owner) {
    const auto [count, first] = unwritable;
    if (count > 0)
        owner.Warning(sxfPath + ": " + FormatInt(count) + (count == 1 ? " character" : " characters") + " that Charset \"" +
                      stats.Charset + "\" lacks " + (count == 1 ? "is" : "are") + " written as \"?\" (the first: " +
                      DescribeChar(first) + ")");
    if (stats.TemplatesWithoutText > 0)
        owner.Warning(sxfPath + ": " + FormatInt(stats.TemplatesWithoutText) +
                      " label templates without text of their own or a text semantic are written as points");
    if (!stats.Loss.empty()) owner.Warning(stats.Loss);
}

} // namespace

std::string SheetCoordSysName(const TSxfReader& Reader, std::string* Warning) {
    crs::TSheetCrs judged = detail::JudgedSheetCrs(Reader);
    if (Warning) *Warning = std::move(judged.Warning);
    return crs::Describe(judged.Crs);
}

TSxfToMifStats ConvertSxfToMif(const std::string& SxfPath, const std::string& OutputFolder, TConvertOwner& Owner,
                               const TSxfToMifSettings& Settings) {
    TSxfReader reader;
    TMifWriter writer;

    if (!reader.OpenSxf(SxfPath)) throw Error(reader.FailReason);
    const std::unique_ptr<TRscClassifier> rsc = Settings.Plain && !Settings.ByLayer ? nullptr : OpenClassifier(SxfPath, Settings);
    if (Settings.ByLayer && !rsc)
        throw Error(SxfPath + ": one pair per layer needs a classifier, and none was given or found beside the file");
    Owner.SetProgress(0);
    if (!Owner.ProcessPendingEvents()) throw TCancelled();

    TSxfSemanticArray catalogue;
    reader.CollectSemantics(catalogue);
    if (!Owner.ProcessPendingEvents()) throw TCancelled();
    if (rsc && !Settings.Plain) NameCatalogue(catalogue, *rsc, !Settings.CodedAsNumbers);

    TPairs pairs(Owner, writer, reader, catalogue, LeadColumns(Settings.Plain, rsc != nullptr));
    const std::string mifPath = MifPathFor(SxfPath, OutputFolder);
    const crs::TSheetCrs judged = detail::JudgedSheetCrs(reader);
    if (!judged.Warning.empty()) Owner.Warning(SxfPath + ": " + judged.Warning);
    pairs.Crs = judged.Crs;
    pairs.StyleClassifier = rsc.get();
    pairs.Charset = &PairCharset(SxfPath, Settings, reader, rsc.get(), Owner);
    if (!Settings.ByLayer) pairs.Single(mifPath);

    TSxfToMifStats stats;
    stats.Nomenclature = PassportTextUtf8(reader.Header, sxfoff::Nomenclature, 32);
    stats.SheetName = PassportTextUtf8(reader.Header, sxfoff::SheetName, 32);
    stats.CoordSys = crs::Describe(judged.Crs);
    if (rsc) stats.RscPath = rsc->FileName();
    TProgress progress(Owner, SxfPath, reader.RecordCount());
    TRecordPass pass(Settings, rsc.get(), catalogue, pairs, writer, mifPath, stats);
    WriteRecords(reader, pass, progress, stats);
    // A passport field overruled by another is damage too: said with the
    // losses, it counts as one.
    if (!reader.PassportWarning.empty())
        stats.Loss = reader.PassportWarning + (stats.Loss.empty() ? "" : "; " + stats.Loss);

    // A sheet with no objects still gives its pair (the unknown-codes pair
    // when split by layer).
    if (Settings.ByLayer && pairs.Empty()) pairs.ForLayer(-1, "unknown", mifPath);
    pairs.SaveAll(stats);
    stats.Charset = pairs.Charset->Name;
    const auto unwritable = pairs.Unwritable();
    stats.UnwritableChars = unwritable.first;
    WarnAboutPairs(SxfPath, stats, unwritable, Owner);
    // A classifier that lacks most of the sheet's codes is likely another
    // sheet's (or another kind of map's).
    if (rsc && stats.Objects > 0 && stats.UnknownCodes * 2 > stats.Objects)
        Owner.Warning(SxfPath + ": the classifier fits " +
                      FormatInt((stats.Objects - stats.UnknownCodes) * 100 / stats.Objects) +
                      " % of the sheet's records: is it the sheet's?");
    reader.CloseSxf();
    progress.Finish();
    return stats;
}

} // namespace sxfmif
