#include "convert/Convert.h"

namespace sxfmif {

TSxfToMifStats ConvertSxfToMif(const std::string&, const std::string&, TConvertOwner&) { return {}; }

} // namespace sxfmif
