// The id an overlay template (a sticker, a filter) is known by: the name of its main composition
// as the template gives it. The reader puts a prefix of its own in front of the names it builds
// into a tree (so that several templates share one tree), which differs from load to load; the
// id leaves it out, so that the same template loaded twice answers the same id.
#pragma once

#include <string>

namespace Tolvane::Core {

class Config;

std::string OverlayTemplateId(const Config& config);

}  // namespace Tolvane::Core
