/*
 * Captures live pictures from a V4L2 device through FFmpeg. Opening finds an input format the
 * device accepts and sets up a decoder; a capture then reads packets until a frame comes out,
 * converts it to BGRA, fits it to the requested size and numbers it. Nothing here paces the
 * captures: they run as fast as the device delivers. The context, decoder, packet and frame belong
 * to the object from openDevice() to closeDevice().
 */
#include "RenderPlatforms/Linux/Services/Camera/V4L2CameraDevice.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <dlfcn.h>

#include <string>

#include "Camera/CameraFrameBuffer.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"

namespace Tolvane::Core {

namespace {

// Pixel formats asked of the device in turn; the last, empty, takes what the device offers.
constexpr const char* kInputFormats[] = {"yuyv422", "mjpeg", ""};
// Packets in a row that may fail to decode before a capture gives up.
constexpr int kMaxUndecodablePackets = 8;

// libavdevice, with the filter library and the many libraries it links, is needed only for a
// live camera: it is opened at the first capture, so that every other command starts without
// loading it. It stays loaded: the input formats it registers live in it.
bool registerDevices() {
    // The static runs the lambda once, even with several threads calling. A failure is remembered
    // too, so later opens fail without another attempt.
    static const bool registered = [] {
        // The major version comes from the headers this was compiled with, so the library loaded
        // has the matching binary interface.
        const std::string name = "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);
        void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            ZELogError("%s cannot be loaded: %s", name.c_str(), dlerror());
            return false;
        }
        using RegisterAll = void (*)();
        auto registerAll = reinterpret_cast<RegisterAll>(dlsym(library, "avdevice_register_all"));
        if (registerAll == nullptr) {
            ZELogError("%s has no avdevice_register_all", name.c_str());
            return false;
        }
        registerAll();
        return true;
    }();
    return registered;
}

}  // namespace

std::unique_ptr<V4L2CameraDevice> V4L2CameraDevice::open(const CameraDeviceRequest& request,
                                                         const std::string& path) {
    std::unique_ptr<V4L2CameraDevice> device(new V4L2CameraDevice(request, path));
    // On failure the half-built device is destroyed here, and its destructor releases whatever was
    // allocated.
    if (!device->openDevice()) {
        ZELogError("The V4L2 camera %s cannot be opened", path.c_str());
        return nullptr;
    }
    return device;
}

V4L2CameraDevice::V4L2CameraDevice(const CameraDeviceRequest& request, std::string path)
    : mRequest(request), mPath(std::move(path)) {
    mConverter.setOutput(PixelFormat::BGRA, 0);
}

V4L2CameraDevice::~V4L2CameraDevice() { closeDevice(); }

// FFmpeg polls this during blocking calls, and a non-zero result asks the call to give up. It is
// static because the C interface takes a plain function; the object comes back through the opaque
// pointer.
int V4L2CameraDevice::interruptCallback(void* device) {
    return static_cast<V4L2CameraDevice*>(device)->mInterrupted.load() ? 1 : 0;
}

bool V4L2CameraDevice::openDevice() {
    if (!FFmpegLibrary::load() || !registerDevices()) return false;
    const AVInputFormat* format = ffmpeg().av_find_input_format("video4linux2");
    if (format == nullptr) {
        ZELogError("FFmpeg was built without V4L2 devices");
        return false;
    }
    const std::string size =
        std::to_string(mRequest.captureWidth) + "x" + std::to_string(mRequest.captureHeight);
    for (const char* pixelFormat : kInputFormats) {
        AVFormatContext* context = ffmpeg().avformat_alloc_context();
        if (context == nullptr) return false;
        // Set before the open, which can block as well. The context keeps a raw pointer to this
        // object, so it must be closed before the object goes.
        context->interrupt_callback.callback = &V4L2CameraDevice::interruptCallback;
        context->interrupt_callback.opaque = this;
        AVDictionary* options = nullptr;
        ffmpeg().av_dict_set(&options, "video_size", size.c_str(), 0);
        ffmpeg().av_dict_set_int(&options, "framerate", mRequest.frameRate, 0);
        if (*pixelFormat != '\0') ffmpeg().av_dict_set(&options, "input_format", pixelFormat, 0);
        const int opened = ffmpeg().avformat_open_input(&context, mPath.c_str(), format, &options);
        // The open leaves the options it did not use in the dictionary, so it is freed on success
        // and failure alike.
        ffmpeg().av_dict_free(&options);
        if (opened < 0) continue;  // the context is freed on failure
        mContext = context;
        break;
    }
    if (mContext == nullptr) return false;
    mStream = ffmpeg().av_find_best_stream(mContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A missing stream or decoder is carried on as null, so that the one test below handles every
    // failure.
    const AVCodec* codec =
        mStream >= 0 ? ffmpeg().avcodec_find_decoder(mContext->streams[mStream]->codecpar->codec_id)
                     : nullptr;
    mDecoder = codec != nullptr ? ffmpeg().avcodec_alloc_context3(codec) : nullptr;
    mPacket = ffmpeg().av_packet_alloc();
    mFrame = ffmpeg().av_frame_alloc();
    // The order matters: mDecoder is null when mStream is negative, so the test stops before
    // streams[mStream] is read.
    if (mDecoder == nullptr || mPacket == nullptr || mFrame == nullptr ||
        ffmpeg().avcodec_parameters_to_context(mDecoder, mContext->streams[mStream]->codecpar) <
            0 ||
        ffmpeg().avcodec_open2(mDecoder, codec, nullptr) < 0) {
        closeDevice();
        return false;
    }
    return true;
}

// The FFmpeg calls set the pointers to null, so closing twice does nothing more, and after a
// reopening a null mContext means that no format was accepted.
void V4L2CameraDevice::closeDevice() {
    ffmpeg().avcodec_free_context(&mDecoder);
    ffmpeg().av_packet_free(&mPacket);
    ffmpeg().av_frame_free(&mFrame);
    if (mContext != nullptr) ffmpeg().avformat_close_input(&mContext);
    mStream = -1;
}

bool V4L2CameraDevice::readFrame() {
    if (mContext == nullptr) return false;
    // Counts failures, not packets: EAGAIN and packets of other streams add nothing, while a round
    // with both a decoding error and a refused packet adds two.
    for (int failures = 0; failures < kMaxUndecodablePackets;) {
        // The decoder is asked before a packet is read, since it may still hold a frame from
        // earlier input; EAGAIN just means that it needs more.
        const int received = ffmpeg().avcodec_receive_frame(mDecoder, mFrame);
        if (received == 0) return true;
        if (received != AVERROR(EAGAIN)) ++failures;
        if (ffmpeg().av_read_frame(mContext, mPacket) < 0) return false;
        if (mPacket->stream_index == mStream &&
            ffmpeg().avcodec_send_packet(mDecoder, mPacket) < 0) {
            ++failures;
        }
        // Each packet read holds a reference to its data, which must be dropped whether or not it
        // was decoded; the decoder keeps its own.
        ffmpeg().av_packet_unref(mPacket);
    }
    return false;
}

bool V4L2CameraDevice::capture(CameraFrameBuffer& frame) {
    // A flag left from an earlier capture would make FFmpeg abandon the reads of this one.
    mInterrupted.store(false);
    if (!readFrame() || !mConverter.convert(mFrame, mPicture)) return false;
    if (!mFitter.fit(mPicture, mRequest.width, mRequest.height, frame)) return false;
    frame.setFrameNumber(mNumber++);
    return true;
}

bool V4L2CameraDevice::setPosition(bool back) {
    // One V4L2 device is one camera: the device is opened afresh, as a new input would be.
    closeDevice();
    mRequest.back = back;
    if (openDevice()) return true;
    mRequest.back = !back;
    // The second open tries to leave a working camera behind, yet the result stays false because
    // the change failed. If it fails too, mContext is null and readFrame() gives up at once.
    if (!openDevice()) ZELogError("The V4L2 camera %s cannot be opened again", mPath.c_str());
    return false;
}

void V4L2CameraDevice::focusAt(float, float) {}

}  // namespace Tolvane::Core
