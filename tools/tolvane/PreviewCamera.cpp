/*
 * Shows a live camera through a template handle and writes the pictures a view presents to
 * numbered PNG files. The constructor builds the camera and a handle of the host's size; start()
 * then loads the libraries, starts the camera, opens matting and puts on the camera template and
 * face stickers, in that order, and returns the first failure as text. The dump works apart from
 * this: prepare() makes its folder, refusal() compares the names it would write with the command's
 * inputs, and attach() hooks it to the view, whose observer counts the pictures written.
 */
#include "PreviewCamera.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "ArgumentParsing.h"
#include "Command.h"
#include "tolvane/TLAudioWaveform.h"
#include "tolvane/TLCommon.h"

namespace TolvaneHost {

namespace {

// The segmentation runs wherever the library chooses.
constexpr unsigned kSegmentationDevice = 2;
// Largest face-sticker description read: a few items of a few lines each.
constexpr size_t kMaxFaceStickerBytes = size_t{1} << 20;

// The folder of a file path, with its separator ("./" for a bare name).
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Keeping the slash covers the root as well: "/b.json" gives "/", and "a/b.json" gives "a/".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The name of the dump's picture of that index: frame-00000.png, frame-00001.png, ...
std::string frameFileName(long long index) {
    char name[32];
    // Five digits is a minimum width, so index 100000 gives frame-100000.png. The longest result
    // takes 31 bytes with its terminator: 6 for the prefix, 20 for a signed long long, 4 for the
    // suffix and 1.
    std::snprintf(name, sizeof(name), "frame-%05lld.png", index);
    return name;
}

// Why the segmentation library did not open its model, naming the library, the model or the
// digests.
std::string segmentationProblem(const CameraPreviewOptions& options) {
    const std::string& model = options.segmentationModel;
    using Open = TLTemplate::PortraitMattingOpen;
    // Reads the outcome of the latest open, so it has to be asked right after openPortaitMatting()
    // failed. Outcomes with no message of their own break out to the general one below.
    switch (TLTemplate::lastPortaitMattingOpen()) {
        case Open::kModelMissing:
            return "the segmentation model " + model + " is missing";
        case Open::kModelUnreadable:
            return "cannot read the segmentation model " + model + " (a regular file is needed)";
        case Open::kModelTooLarge:
            return "the segmentation model " + model + " is larger than " +
                   std::to_string(TLTemplate::maxSegmentationModelBytes() >> 20) + " MiB";
        case Open::kModelNotAccepted:
            return "the SHA-256 digest of the segmentation model " + model +
                   " does not match any --seg-digest";
        case Open::kNoLibrary:
            return "the segmentation library " + options.segmentationLibrary +
                   " has no tl_segment_create";
        case Open::kOpened:
        case Open::kModelRefused:
            break;
    }
    return "the segmentation library " + options.segmentationLibrary +
           " cannot open the segmentation model " + model;
}

}  // namespace

void addCameraInputs(const CameraPreviewOptions& options, CommandInputs& inputs) {
    // rfind with position 0 matches only at the start, so this tests for a prefix; the 5
    // characters of "file:" are then cut off.
    if (options.device.rfind("file:", 0) == 0)
        inputs.addFile(options.device.substr(5), "the camera video");
    inputs.addFolder(options.templateFolder, "the camera template");
    inputs.addFile(options.faceLibrary, "the face library");
    inputs.addFile(options.segmentationLibrary, "the segmentation library");
    inputs.addFile(options.segmentationModel, "the segmentation model");
    for (const std::string& file : options.faceStickers) {
        // One that cannot be read is refused later with its reason; no warning here.
        std::string json;
        struct stat status {};
        // Type and size are checked before reading, so a folder, a pipe or a file over 1 MiB
        // leaves json empty. So does a failed read, whose partial text must not be passed on.
        if (stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            static_cast<size_t>(status.st_size) <= kMaxFaceStickerBytes &&
            !TLCommon::readRegularFile(file, kMaxFaceStickerBytes, json))
            json.clear();
        // The sticker file is listed even when json is empty; only what its text would have told
        // about its pictures is lost.
        inputs.addJsonFile(file, "the face sticker", json, folderOf(file));
    }
}

bool isCameraDescription(const std::string& text) {
    const std::string synthetic = "synthetic:";
    // Both prefixes are 5 characters long, so a longer text has at least one character of path
    // after the colon.
    if (text.rfind("v4l2:", 0) == 0 || text.rfind("file:", 0) == 0) return text.size() > 5;
    if (text.rfind(synthetic, 0) != 0) return false;
    const std::string rest = text.substr(synthetic.size());
    const size_t colon = rest.find(':');
    int width = 0, height = 0;
    // Without a second colon, substr(0, npos) takes the whole rest as the size.
    // "synthetic:640x480:00ff00" splits into "640x480" and "00ff00", while "synthetic:640x480:"
    // leaves an empty colour, which the length check below refuses.
    if (!parseSize(rest.substr(0, colon), width, height)) return false;
    if (colon == std::string::npos) return true;
    const std::string colour = rest.substr(colon + 1);
    return colour.size() == 6 &&
           colour.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

PreviewCamera::PreviewCamera(const CameraPreviewOptions& options, const TLTemplate& host,
                             bool headless)
    : mOptions(options) {
    // The camera is set up fully before the handle receives it, but not started: start() does
    // that. The cast of the host's rate to int drops any fraction.
    mCamera = TLCamera::create(static_cast<unsigned>(options.size), 0, TLCamera::kPositionBack, 0);
    mCamera->setDevice(options.device);
    mCamera->setCaptureOnRequest(headless);
    mHandle = TLTemplate::createWithSize(host.mainCompWidth(), host.mainCompHeight(),
                                         static_cast<int>(host.frameRate()), mCamera);
}

std::string PreviewCamera::start() {
    if (!mOptions.faceLibrary.empty() && !TLTemplate::loadFaceLibrary(mOptions.faceLibrary))
        return "cannot load the face library " + mOptions.faceLibrary;
    // The libraries come before the camera, so a bad path is reported without the device having
    // been started.
    if (!mOptions.segmentationLibrary.empty() &&
        !TLTemplate::loadSegmentationLibrary(mOptions.segmentationLibrary,
                                             mOptions.segmentationModel, mOptions.modelDigests))
        return "cannot load the segmentation library " + mOptions.segmentationLibrary;
    // No later return in this method stops the camera again; stop() does that.
    if (!mCamera->isValid() || !mCamera->start())
        return "cannot open the camera " + mOptions.device;
    if (!mOptions.segmentationLibrary.empty()) {
        // The model is checked against the digests and opened here; the camera then mattes
        // every picture.
        if (!TLTemplate::openPortaitMatting(kSegmentationDevice))
            return segmentationProblem(mOptions);
        mCamera->setMattingEnabled(true);
    }
    if (mOptions.mirror) mCamera->videoMirrored(true);
    if (!mOptions.templateFolder.empty()) {
        mCameraTemplate = TLCameraTemplate::create(mOptions.templateFolder);
        if (!mCameraTemplate) {
            // The refusal is asked for only after create() failed, and its more exact reason is
            // preferred to the general message.
            const std::string refusal = templateRefusal(mOptions.templateFolder);
            return refusal.empty() ? mOptions.templateFolder + " holds no camera template"
                                   : refusal;
        }
        mHandle->setCameraTemplate(mCameraTemplate);
        // Read back to learn whether the handle took the template, since the setter's result is
        // not looked at.
        if (!mHandle->cameraTemplate()) return mOptions.templateFolder + " cannot be shown";
    }
    for (const std::string& file : mOptions.faceStickers) {
        std::string json;
        // Uses the same limit as addCameraInputs(), but here a file that cannot be read ends the
        // start.
        if (!TLCommon::readRegularFile(file, kMaxFaceStickerBytes, json))
            return "cannot read the face sticker " + file + " (a regular file of at most 1 MiB)";
        // An empty answer counts as failure. Stickers added by earlier turns of the loop stay on
        // the handle.
        if (mHandle->addFaceSticker(std::string(), json, folderOf(file)).empty())
            return file + " holds no face sticker description (a JSON object)";
    }
    return std::string();
}

void PreviewCamera::stop() { mCamera->stop(); }

// mRefused only goes from false to true, so callers that notice the refusal at the same time store
// the same value.
std::string PreviewCamera::refusal() const {
    // Seen once, kept: the handle forgets it when the player lets go of its drawing context.
    if (!mRefused.load() && mCameraTemplate && mHandle->cameraTemplateRefused())
        mRefused.store(true);
    if (!mRefused.load()) return std::string();
    return mOptions.templateFolder +
           " cannot be shown: its camera template could not be built or would draw too many "
           "layers a frame";
}

FrameDump::FrameDump(std::string folder, long long limit)
    : mFolder(std::move(folder)), mLimit(limit) {}

bool FrameDump::prepare() {
    // Makes the last folder of the path only; its parents must exist. mMade records that this run
    // made it, which discard() needs to know.
    if (mkdir(mFolder.c_str(), 0777) == 0) {
        mMade = true;
        return true;
    }
    struct stat info {};
    // errno is tested first because stat() may overwrite it. A file or other entry of that name
    // fails the folder test.
    return errno == EEXIST && stat(mFolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FrameDump::refusal(const CommandInputs& inputs) const {
    DIR* entries = opendir(mFolder.c_str());
    // A folder that does not exist yet holds nothing to write over, so there is nothing to refuse.
    if (entries == nullptr) return std::string();
    // Only the names the dump writes matter: frame-NNNNN.png for the first mLimit pictures.
    const std::string prefix = "frame-", suffix = ".png";
    std::string problem;
    while (problem.empty()) {
        const dirent* entry = readdir(entries);
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        // The length test comes first: a name longer than 10 characters has something between
        // prefix and suffix, and the subtraction below cannot wrap around.
        if (name.size() <= prefix.size() + suffix.size() || name.size() > 32 ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        long long index = 0;
        // Formatting the index again drops other spellings: "frame-7.png" parses as 7, but the
        // dump would write frame-00007.png. With a limit of 10, frame-00010.png is skipped too, as
        // the last index is 9.
        if (!parseCount(digits, index) || index >= mLimit || frameFileName(index) != name) continue;
        problem = inputs.refusal(mFolder + "/" + name);
    }
    // The loop is left by break or by its condition, not by a return, so the folder is closed
    // after a refusal as well.
    closedir(entries);
    return problem;
}

void FrameDump::discard() {
    // rmdir removes only an empty folder, so files put there by others keep it in place.
    if (mMade && mWritten.load() == 0) rmdir(mFolder.c_str());
}

void FrameDump::attach(TLPlayerView& view, std::function<bool()> withheld) {
    // Stored before the observer is set, because the observer reads it. The observer holds this,
    // so the dump must stay alive until detach(). With no function given, no picture is withheld.
    mWithheld = std::move(withheld);
    view.setPresentObserver([this](const TLImage& picture) {
        if (!mWithheld || !mWithheld()) write(picture);
    });
}

void FrameDump::detach(TLPlayerView& view) { view.setPresentObserver(nullptr); }

void FrameDump::write(const TLImage& picture) {
    // The index is the number of pictures written so far, so withheld ones leave no gap in the
    // numbering. After the first failed write nothing more is tried.
    const long long index = mWritten.load();
    if (index >= mLimit || mFailed.load()) return;
    if (!TLAudioWaveform::writePng(picture, mFolder + "/" + frameFileName(index))) {
        mFailed.store(true);
        return;
    }
    // Raised only once the file is written, so written() leaves out a failed picture. The separate
    // load and store rely on pictures arriving one at a time.
    mWritten.store(index + 1);
}

}  // namespace TolvaneHost
