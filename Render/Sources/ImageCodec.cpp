#include "Render/Sources/ImageCodec.h"

#include "Render/Foundation/ServiceSlot.h"

namespace Tolvane::Core {

namespace {
// Logs the missing codec once (until the next install): every image read would repeat it.
ServiceSlot<ImageCodec*> gCodec{"image codec", ServiceMissingLog::Once};
}  // namespace

ImageCodec* setImageCodec(ImageCodec* codec) { return gCodec.install(codec); }

ImageCodec* installedImageCodec() { return gCodec.require("images cannot be read or written"); }

}  // namespace Tolvane::Core
