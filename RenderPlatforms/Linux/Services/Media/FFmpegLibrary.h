// FFmpeg (libavformat, libavcodec, libavutil, libswscale, libswresample), opened at run time by
// the first media work that needs it: reading, probing, decoding, encoding or writing a movie.
// The five libraries and the hundred or so they link (codecs, TLS, Kerberos, cairo) are left out
// of the start of every other command, such as drawing one frame of a template. Every FFmpeg call
// of the engine goes through the table (written ffmpeg().av_frame_alloc()).
//
// Each class that calls FFmpeg calls load() at its entry points and fails that call when it
// returns false. Until then the table holds stand-ins that do nothing and fail, so the release
// calls of an object that never opened stay harmless.
//
// Threads: load() may be called from any thread; the first call opens the libraries, later calls
// return the first answer. The table never changes once loaded.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <atomic>
#include <string>

#include "RenderPlatforms/Linux/Services/Common/UnloadedFunction.h"

// X(library, name): every FFmpeg function the engine calls, by the library that holds it.
#define TL_FFMPEG_FUNCTIONS(X)                \
    X(Util, av_audio_fifo_alloc)              \
    X(Util, av_audio_fifo_free)               \
    X(Util, av_audio_fifo_read)               \
    X(Util, av_audio_fifo_size)               \
    X(Util, av_audio_fifo_write)              \
    X(Util, av_channel_layout_copy)           \
    X(Util, av_channel_layout_default)        \
    X(Util, av_channel_layout_uninit)         \
    X(Util, av_d2q)                           \
    X(Util, av_dict_free)                     \
    X(Util, av_dict_get)                      \
    X(Util, av_dict_set)                      \
    X(Util, av_dict_set_int)                  \
    X(Util, av_display_rotation_get)          \
    X(Util, av_display_rotation_set)          \
    X(Util, av_frame_alloc)                   \
    X(Util, av_frame_free)                    \
    X(Util, av_frame_get_buffer)              \
    X(Util, av_frame_make_writable)           \
    X(Util, av_frame_move_ref)                \
    X(Util, av_frame_unref)                   \
    X(Util, av_free)                          \
    X(Util, av_freep)                         \
    X(Util, av_get_bytes_per_sample)          \
    X(Util, av_get_media_type_string)         \
    X(Util, av_get_pix_fmt_name)              \
    X(Util, av_log_format_line2)              \
    X(Util, av_log_set_callback)              \
    X(Util, av_malloc)                        \
    X(Util, av_opt_set)                       \
    X(Util, av_opt_set_double)                \
    X(Util, av_rescale_q)                     \
    X(Util, av_rescale_q_rnd)                 \
    X(Util, av_samples_alloc)                 \
    X(Util, av_strdup)                        \
    X(Util, av_strerror)                      \
    X(Codec, av_packet_alloc)                 \
    X(Codec, av_packet_free)                  \
    X(Codec, av_packet_move_ref)              \
    X(Codec, av_packet_rescale_ts)            \
    X(Codec, av_packet_unref)                 \
    X(Codec, avcodec_alloc_context3)          \
    X(Codec, avcodec_find_decoder)            \
    X(Codec, avcodec_find_encoder)            \
    X(Codec, avcodec_find_encoder_by_name)    \
    X(Codec, avcodec_flush_buffers)           \
    X(Codec, avcodec_free_context)            \
    X(Codec, avcodec_get_name)                \
    X(Codec, avcodec_open2)                   \
    X(Codec, avcodec_parameters_copy)         \
    X(Codec, avcodec_parameters_from_context) \
    X(Codec, avcodec_parameters_to_context)   \
    X(Codec, avcodec_receive_frame)           \
    X(Codec, avcodec_receive_packet)          \
    X(Codec, avcodec_send_frame)              \
    X(Codec, avcodec_send_packet)             \
    X(Format, av_find_best_stream)            \
    X(Format, av_find_input_format)           \
    X(Format, av_index_search_timestamp)      \
    X(Format, av_interleaved_write_frame)     \
    X(Format, av_read_frame)                  \
    X(Format, av_seek_frame)                  \
    X(Format, av_stream_get_side_data)        \
    X(Format, av_stream_new_side_data)        \
    X(Format, av_write_trailer)               \
    X(Format, avformat_alloc_context)         \
    X(Format, avformat_alloc_output_context2) \
    X(Format, avformat_close_input)           \
    X(Format, avformat_find_stream_info)      \
    X(Format, avformat_free_context)          \
    X(Format, avformat_index_get_entry)       \
    X(Format, avformat_new_stream)            \
    X(Format, avformat_open_input)            \
    X(Format, avformat_write_header)          \
    X(Format, avio_alloc_context)             \
    X(Format, avio_closep)                    \
    X(Format, avio_context_free)              \
    X(Format, avio_open2)                     \
    X(Format, avio_read)                      \
    X(Format, avio_seek)                      \
    X(Format, avio_size)                      \
    X(Scale, sws_freeContext)                 \
    X(Scale, sws_getCachedContext)            \
    X(Scale, sws_getCoefficients)             \
    X(Scale, sws_getContext)                  \
    X(Scale, sws_scale)                       \
    X(Scale, sws_setColorspaceDetails)        \
    X(Resample, swr_alloc_set_opts2)          \
    X(Resample, swr_convert)                  \
    X(Resample, swr_free)                     \
    X(Resample, swr_get_out_samples)          \
    X(Resample, swr_init)                     \
    X(Resample, swr_set_channel_mapping)      \
    X(Resample, swr_set_matrix)

namespace Tolvane::Core {

// A few functions carry attributes (av_malloc's alloc_size, avformat_write_header's
// warn_unused_result) that a template argument cannot keep; the stand-ins do not need them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
struct FFmpegFunctions {
#define TL_FFMPEG_MEMBER(library, name) \
    decltype(&::name) name = &UnloadedFunction<decltype(&::name)>::call;
    TL_FFMPEG_FUNCTIONS(TL_FFMPEG_MEMBER)
#undef TL_FFMPEG_MEMBER
};
#pragma GCC diagnostic pop

class FFmpegLibrary {
public:
    // The five libraries, in the order they are opened (each after the ones it links).
    enum Library { Util, Resample, Scale, Codec, Format, kLibraryCount };

    // Opens the libraries, finds every function of the table and sends FFmpeg's own messages to
    // the engine log. False, with a log line on every call, when a library or one of its
    // functions is missing.
    static bool load();
    // Why load() fails ("FFmpeg cannot be loaded: ..." with the loader's reason, and the address
    // space left when that ran short); empty once loaded. Opens the libraries when load() has
    // not been called yet.
    static const std::string& failure();
    // The table: stand-ins that do nothing and fail until load() has succeeded.
    static const FFmpegFunctions& functions() { return *sTable.load(std::memory_order_acquire); }

    // Makes the first load() open other libraries (ones that do not exist, to test a machine
    // without FFmpeg). No effect once load() has been called.
    static void setLibraryNamesForTesting(const std::array<std::string, kLibraryCount>& names);

private:
    static std::string open();  // the reason of a failure, empty on success

    static std::atomic<const FFmpegFunctions*> sTable;
};

inline const FFmpegFunctions& ffmpeg() { return FFmpegLibrary::functions(); }

}  // namespace Tolvane::Core
