// Any byte string as an SXF file: open it, build the catalogue, walk every
// record and write the MIF/MID pair, as `sxfmif sxf2mif` does. It must give
// objects or a clear refusal (an sxfmif::Error), nothing else.
#include "FuzzSupport.h"

#include "convert/Convert.h"
#include "util/Error.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = sxfmif::fuzz::ScratchDir() + "/in.sxf";
    static const sxfmif::fuzz::ScratchCleanup cleanup;
    sxfmif::fuzz::WriteFile(path, data, size);
    try {
        sxfmif::TConvertOwner owner;
        sxfmif::ConvertSxfToMif(path, sxfmif::fuzz::ScratchDir(), owner);
    } catch (const sxfmif::Error&) {
    }
    return 0;
}
