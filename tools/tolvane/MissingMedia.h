// What a command reports of the template media that could not be used (TLTemplate::missingMedia):
// one warning line on stderr naming them, and "missing": [names] in its JSON summary, so that a
// picture that comes out empty is explained; likewise the items it does not draw.
#pragma once

#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Command.h"

namespace TolvaneHost {

// "tolvane NAME: warning: left out, cannot be used: a.png, music.mp3"; nothing when none.
void warnMissingMedia(const Command& command, const std::vector<std::string>& names);

// "missing": [names] (empty when none).
void writeMissingMedia(rapidjson::Writer<rapidjson::StringBuffer>& json,
                       const std::vector<std::string>& names);

// "notDrawn": [kinds] (empty when none): the kinds of item the template holds that the engine
// reads but does not draw, and the items a bound left out of a frame by their layer ("layer 1:
// fill over 3 paths") (TLTemplate::undrawnItems), each already named in a warning line of the
// engine.
void writeUndrawnItems(rapidjson::Writer<rapidjson::StringBuffer>& json,
                       const std::vector<std::string>& kinds);

}  // namespace TolvaneHost
