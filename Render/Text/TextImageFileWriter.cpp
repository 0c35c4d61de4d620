/*
 * Keeps the one process-wide writer in a named slot: Install swaps the function there, and Require
 * hands it out for a save.
 */
#include "Render/Text/TextImageFileWriter.h"

#include "Render/Foundation/ServiceSlot.h"

namespace Tolvane::Core {

namespace {
ServiceSlot<TextImageFileWriteFn> gWriter{"text image writer"};
}  // namespace

TextImageFileWriteFn TextImageFileWriter::Install(TextImageFileWriteFn writer) {
    return gWriter.install(writer);
}

TextImageFileWriteFn TextImageFileWriter::Require() {
    return gWriter.require("text image not saved");
}

}  // namespace Tolvane::Core
