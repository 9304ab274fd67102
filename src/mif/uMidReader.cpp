// Reading side of TMidParser.
#include "mif/uMidParser.h"

namespace sxfmif {

void TMidParser::ReadMifHeader(const std::string&) {}
void TMidParser::ReadMif(const std::string&) {}

} // namespace sxfmif
