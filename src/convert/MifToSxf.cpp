#include "convert/Convert.h"

namespace sxfmif {

void TConvertOwner::WMMifObject(std::int32_t, std::intptr_t) {}
TMifToSxfStats ConvertMifToSxf(const TMifToSxfSettings&, TConvertOwner&) { return {}; }
std::optional<std::int32_t> ParseSettingInt(const std::string&) { return std::nullopt; }

} // namespace sxfmif
