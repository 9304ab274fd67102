// Writing side of TMidParser.
#include "mif/uMidParser.h"

#include "util/OutputFile.h"

namespace sxfmif {

// These bodies are empty: TMidParser accepts the three calls, ignores their arguments and leaves
// no output behind.
void TMidParser::WriteMifHeader(const std::string&, bool, std::uint8_t, const TBounds&, const TSxfSemanticArray&) {}
void TMidParser::WriteMifObject(std::int32_t, const TSxfObj&, const TSxfSemanticArray&) {}
void TMidParser::SaveFiles() {}

} // namespace sxfmif
