// Any byte string as a MIF/MID pair: the MIF text up to the first
// "\n--MID--\n", the MID text after it (none: an empty MID file). The pair is
// converted to SXF as `sxfmif mif2sxf` does; the first byte of the input
// picks the data type, so that plane and degree-to-radian paths both run. It
// must give objects or a clear refusal (an sxfmif::Error), nothing else. The
// pair's summary (what `sxfmif info` prints) is made too, and never throws.
#include "FuzzSupport.h"

#include "convert/Convert.h"
#include "mif/MifSummary.h"
#include "records/uConvertTypes.h"
#include "util/Error.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = sxfmif::fuzz::ScratchDir();
    static const sxfmif::fuzz::ScratchCleanup cleanup;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kSeparator = "\n--MID--\n";
    const std::size_t cut = input.find(kSeparator);
    const std::string_view mif = input.substr(0, cut);
    const std::string_view mid = cut == std::string_view::npos ? std::string_view() : input.substr(cut + kSeparator.size());
    sxfmif::fuzz::WriteFile(dir + "/in.mif", reinterpret_cast<const std::uint8_t*>(mif.data()), mif.size());
    sxfmif::fuzz::WriteFile(dir + "/in.mid", reinterpret_cast<const std::uint8_t*>(mid.data()), mid.size());
    try {
        sxfmif::TMifToSxfSettings settings;
        settings.MifPath = dir + "/in.mif";
        settings.SxfPath = dir + "/out.sxf";
        settings.KeepFieldNames = true;
        settings.DataTypeIndex = size > 0 ? data[0] % sxfmif::kDataTypeCount : 1;
        sxfmif::TConvertOwner owner;
        sxfmif::ConvertMifToSxf(settings, owner);
    } catch (const sxfmif::Error&) {
    }
    const sxfmif::TMifSummary summary = sxfmif::SummariseMif(dir + "/in.mif");
    if (summary.Text.empty()) __builtin_trap();
    return 0;
}
