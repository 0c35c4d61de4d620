#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"

#include <dlfcn.h>

#include <cstdarg>
#include <string>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"

namespace Tolvane::Core {

namespace {

constexpr FFmpegFunctions kUnloaded{};
// The libraries by their SONAMEs, from the versions of the headers the engine is built with.
std::array<std::string, FFmpegLibrary::kLibraryCount> gLibraryNames = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

// FFmpeg's own messages, from warnings up, go to the engine log.
void forwardLog(void* avClass, int level, const char* format, va_list args) {
    if (level > AV_LOG_WARNING) return;
    // The lines go out at debug level (2): while that is filtered, skip formatting them (damaged
    // inputs make FFmpeg warn for every packet).
    const int engineLevel = getLoggerLevel();
    if (engineLevel == 0 || engineLevel > 2) return;
    char line[1024];
    thread_local int printPrefix = 1;
    ffmpeg().av_log_format_line2(avClass, level, format, args, line, sizeof line, &printPrefix);
    size_t n = std::char_traits<char>::length(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    if (n > 0) ZELogDebug("FFmpeg: %s", line);
}

}  // namespace

std::atomic<const FFmpegFunctions*> FFmpegLibrary::sTable{&kUnloaded};

bool FFmpegLibrary::load() {
    const std::string& why = failure();
    if (!why.empty()) ZELogError("%s", why.c_str());
    return why.empty();
}

const std::string& FFmpegLibrary::failure() {
    static const std::string why = open();
    return why;
}

void FFmpegLibrary::setLibraryNamesForTesting(const std::array<std::string, kLibraryCount>& names) {
    gLibraryNames = names;
}

std::string FFmpegLibrary::open() {
    // The libraries stay loaded: the codecs and formats they register live in them.
    std::array<void*, kLibraryCount> libraries{};
    for (int i = 0; i < kLibraryCount; ++i) {
        libraries[i] = dlopen(gLibraryNames[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        if (libraries[i] == nullptr) {
            const char* text = dlerror();
            const std::string reason = text != nullptr ? text : gLibraryNames[i];
            // The loader names the library it could not map, not the limit that refused it.
            const int64_t limit = DriverAddressSpace::limitMiB();
            if (limit >= 0 && (reason.find("map") != std::string::npos ||
                               reason.find("allocate memory") != std::string::npos)) {
                return "FFmpeg cannot be loaded: the address space ran short, " +
                       ResourceShortage::addressSpaceLeft(limit, DriverAddressSpace::usedMiB()) +
                       ": " + reason;
            }
            return "FFmpeg cannot be loaded: " + reason;
        }
    }
    static FFmpegFunctions table;
#define TL_FFMPEG_RESOLVE(library, name)                                                   \
    table.name = reinterpret_cast<decltype(table.name)>(dlsym(libraries[library], #name)); \
    if (table.name == nullptr) return gLibraryNames[library] + " has no " #name;
    TL_FFMPEG_FUNCTIONS(TL_FFMPEG_RESOLVE)
#undef TL_FFMPEG_RESOLVE
    sTable.store(&table, std::memory_order_release);
    table.av_log_set_callback(forwardLog);
    return {};
}

}  // namespace Tolvane::Core
