// `tolvane preview FOLDER`: plays a template live in a window with its sound; `--headless
// --frames N` plays N frames without a display or sound card and prints what was played.
// `--camera DEVICE` shows a live camera on a canvas of the folder's size instead
// (PreviewCamera.cpp).
#include <unistd.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ArgumentParsing.h"
#include "Command.h"
#include "InterruptGuard.h"
#include "PreviewCamera.h"
#include "PreviewOverlays.h"
#include "ReplaceSummary.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLPlayerWindow.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplatePlayer.h"
#include "tolvane/TLTemplateRender.h"

namespace TolvaneHost {
namespace {

// Runs one preview from command line to exit code. runPreview reads and checks the options, builds
// the template, the optional camera and the player, then hands control to playInWindow or
// playHeadless. Both loops drain the shared main queue, and the player's reports reach Listener
// only through that drain, so the headless frame count stands still without it. The order of the
// setup matters: SDL's environment is set before the player exists, the dump's file names are
// checked before the template loads and again once it is built, and camera and overlays come after
// the build. On the way out the player is stopped before the camera.
constexpr double kSeekStepSeconds = 1.0;

// Declared ahead of its body because the registrar below stores its address.
int runPreview(const std::vector<std::string>& args);

// Constructed during static initialization, so the command is known before it can be run.
// runPreview finds its own entry again by the name "preview", so the two spellings must stay
// equal. The limits named in the help are enforced by the parser further down and have to be
// changed in both places.
const CommandRegistrar registrar(Command{
    "preview", "play a template live in a window with its sound",
    "usage: tolvane preview FOLDER [--replace FILE.json] [--speed S]\n"
    "       tolvane preview FOLDER --headless --frames N [--replace FILE.json] [--speed S]\n"
    "       tolvane preview FOLDER --camera DEVICE [--camera-size 0|1|2]\n"
    "               [--camera-template DIR [--camera-set PROPERTY=VALUE]...] [--mirror]\n"
    "               [--headless --frames N [--dump DIR]]\n"
    "               [--face-lib LIB] [--seg-lib LIB --seg-model FILE --seg-digest SHA256]\n"
    "               [--face-sticker FILE]...\n"
    "       any of these with [--sticker DIR]... [--filter DIR]\n"
    "\n"
    "Plays the template in FOLDER at its frame rate with its sound (the folder's music.mp3/.aac/\n"
    "/.wav as loop music, and the sound of the template's videos); the picture follows the sound.\n"
    "Keys: space pauses and resumes, the left and right arrows seek one second, Esc quits.\n"
    "Playing to the end pauses on the last frame; space plays again from the start.\n"
    "\n"
    "  --replace FILE    apply the replacement description (a JSON array) in FILE first\n"
    "  --speed S         play the sound S times as fast (0.25 to 4)\n"
    "  --headless        no window and no sound card: SDL's dummy video and audio drivers (a\n"
    "                    driver named in SDL_AUDIODRIVER, such as disk, is kept)\n"
    "  --frames N        with --headless: stop after N frames were played (or at the end)\n"
    "  --camera DEVICE   show a live camera on a black canvas of the folder's size and frame\n"
    "                    rate (the folder's own layers are not drawn): v4l2:/dev/videoN, "
    "file:PATH\n"
    "                    (a video played in a loop) or synthetic:WxH[:RRGGBB] (one colour with\n"
    "                    the picture's number in a 16x16 block at the top left). The camera\n"
    "                    fills the canvas, its overflow cropped\n"
    "  --camera-size C   the camera's picture: 0 480x640 (default), 1 720x1280, 2 1080x1920;\n"
    "                    wider pictures lose their sides\n"
    "  --camera-template DIR\n"
    "                    show the camera inside the camera template in DIR\n"
    "  --mirror          mirror the camera left to right\n"
    "  --camera-set PROPERTY=VALUE\n"
    "                    set a value of the camera template (repeatable, in order):\n"
    "                    enableBeautyBasic, blurAmount, skinColorRange, whiten, redden,\n"
    "                    pinking, enableBeauty, complexion, adjust, enableFaceReshape,\n"
    "                    smallChin, bigEye, chinStrength, smallFace, smallMouth, noseStrength,\n"
    "                    noseWidth, foreHeadStrength, enableChromaKey, chromaSimilarity,\n"
    "                    chromaSmoothness, chromaSpillReduce (switches: 0 off, else on)\n"
    "  --sticker DIR     lay the sticker template in DIR over the picture (repeatable; later\n"
    "                    stickers on top), placed and looped as its description says\n"
    "  --filter DIR      lay the colour-filter template in DIR over the whole picture\n"
    "  --face-lib LIB    load the face-landmark library at the absolute path LIB (the C entry\n"
    "                    points of tolvane/TLFaceLibrary.h) for the face effects\n"
    "  --seg-lib LIB     load the person-segmentation library at the absolute path LIB for\n"
    "                    matting, with the model --seg-model FILE (a regular file of at most\n"
    "                    512 MiB), accepted only when its SHA-256 digest is one given by\n"
    "                    --seg-digest (may be repeated); the camera's pictures are then matted\n"
    "                    (the person kept, the rest transparent)\n"
    "  --face-sticker FILE\n"
    "                    put the face sticker described in FILE (JSON: {\"items\": [...]}, each\n"
    "                    item with \"name\", a picture file of FILE's folder, and its \"width\"\n"
    "                    and \"height\") on the camera, drawn on the first face the face library\n"
    "                    finds (repeatable); one that cannot show says why on stderr\n"
    "  --dump DIR        with --headless: write the first N pictures shown as\n"
    "                    DIR/frame-00000.png, ... (DIR is made when missing; a run that would\n"
    "                    write over a file the preview reads, such as one of the template's, is\n"
    "                    refused). A headless camera takes each picture as the frame is drawn,\n"
    "                    so the pictures do not depend on timing; each frame shows the picture\n"
    "                    taken for the frame before it\n"
    "\n"
    "With --headless a JSON summary goes to stdout: played (the frame indices played, in order),\n"
    "offsets (sound clock minus picture time when each was drawn, seconds), lastFrame, paused,\n"
    "rate, frames (the template's length), and with --dump dumped (the PNG files written). Exit\n"
    "codes: 0 played, 1 bad template, camera, camera template, sticker, filter, library,\n"
    "segmentation model or face sticker (nothing is dumped then), or a frame that cannot be\n"
    "drawn or that a bound refuses (the play stops there with the reason 'tolvane frame'\n"
    "gives, and no picture of that frame is dumped), 2 bad command line, 130 interrupted\n"
    "(Ctrl-C; 143 SIGTERM, 129 SIGHUP).\n",
    runPreview});

// Collects what the player reports; every call arrives on the main queue this command drains.
class Listener : public TLTemplatePlayerDelegate {
public:
    // Appends to both vectors in one call, so entry i of one belongs to entry i of the other. No
    // lock is needed, as the reports run inside the drain calls of the command's own loop.
    void playFrameSync(int64_t index, double audioMinusPicture) override {
        mPlayed.push_back(index);
        mOffsets.push_back(audioMinusPicture);
    }
    // Also the counter for --frames: playHeadless compares its size with N. The size is looked at
    // only between two drains and a last drain follows the pause, so it can end up above N.
    std::vector<int64_t> mPlayed;
    // Seconds with a sign: positive when the sound clock is ahead of the picture, negative when it
    // lags. Kept at full precision and rounded only for the summary.
    std::vector<double> mOffsets;
};

// A play that did not start: exit code 1 with the player's reason.
int cannotPlay(const Command& command, const std::string& folder, const std::string& why) {
    // The colon appears only with a reason: folder "a" and reason "no sound" give "cannot play a:
    // no sound", and an empty reason gives "cannot play a".
    return inputFailure(command, "cannot play " + folder + (why.empty() ? "" : ": " + why));
}

// Whether a camera template given was refused after all; the play then stops.
bool refused(const std::unique_ptr<PreviewCamera>& camera) {
    // A null pointer means a preview without a camera and counts as not refused. Both play loops
    // ask this on each pass, and the dump gets it as a callback.
    return camera && !camera->refusal().empty();
}

// Returns a failure only when the player will not start. An interruption, a refused camera
// template and a frame that could not be drawn all return kExitOk; runPreview tells them apart
// afterwards from the guard, the camera and the player.
int playHeadless(TLTemplatePlayer& player, Listener& listener, long long frames,
                 InterruptGuard& interrupt, const std::unique_ptr<PreviewCamera>& camera) {
    auto& mainQueue = Tolvane::Core::MainQueue::shared();
    if (!player.start()) return kExitInputFailure;
    // Whichever comes first ends the loop. With --frames 100 and a template of 60 frames, the
    // count never gets to 100 and it is isPlay() turning false at the end that stops the wait. The
    // cast keeps the comparison between signed numbers.
    while (static_cast<long long>(listener.mPlayed.size()) < frames && player.isPlay() &&
           !interrupt.interrupted() && !refused(camera)) {
        // The reports that make mPlayed grow are delivered here, so the loop condition can change
        // only after this call.
        mainQueue.drain(std::chrono::milliseconds(50));
    }
    // The order matters: the pause keeps further frames from being asked for, the wait lets one
    // already under way finish, and the last drain delivers the reports posted meanwhile. Draining
    // first could leave the final frame out of the summary.
    player.pause();
    player.waitUntilDisplayIdle();
    mainQueue.drain();
    return kExitOk;
}

// False when the player refused to start (or to resume): player.error() says why.
bool playInWindow(TLTemplatePlayer& player, TLPlayerWindow& window, InterruptGuard& interrupt,
                  const std::unique_ptr<PreviewCamera>& camera) {
    auto& mainQueue = Tolvane::Core::MainQueue::shared();
    // At least 1, so the divisions by it below cannot be by zero.
    const double rate = std::max(1.0f, player.tlTemplate()->frameRate());
    // Time of the last frame, not the template's length: 90 frames at 30 fps give 89 / 30, about
    // 2.97 s. A template of no frames gives 0.
    const double last =
        static_cast<double>(std::max<int64_t>(0, player.tlTemplate()->realDuration() - 1)) / rate;
    if (!player.start()) return false;
    // Leaves for Esc, for a signal or for a refused camera template. Reaching the end of the
    // template does not leave the loop, since space may start it again.
    for (bool running = true; running && !interrupt.interrupted() && !refused(camera);) {
        // One key is handled per pass; a further key press waits for the next pass.
        const TLPlayerWindow::Key key = window.pollKey();
        if (key == TLPlayerWindow::Key::Quit) {
            running = false;
        } else if (key == TLPlayerWindow::Key::TogglePause) {
            // start() both resumes and begins again, so a refusal can come here as well as at the
            // first start. The caller stops the player in either case.
            if (player.isPlay()) {
                player.pause();
            } else if (!player.start()) {
                return false;
            }
        } else if (key == TLPlayerWindow::Key::SeekBack ||
                   key == TLPlayerWindow::Key::SeekForward) {
            // Seeks count from the frame shown now; a negative index, as before any frame, counts
            // as frame 0.
            const double now = std::max<int64_t>(0, player.currentFrameIndex()) / rate;
            const double step =
                key == TLPlayerWindow::Key::SeekBack ? -kSeekStepSeconds : kSeekStepSeconds;
            // Held between 0 and the last frame. At 30 fps frame 45 is 1.5 s, so the arrows lead
            // to 0.5 s and 2.5 s; from 0.5 s the left arrow stops at 0, and with 90 frames the
            // right arrow from 2.5 s stops at about 2.97 s.
            player.seek(static_cast<float>(std::min(last, std::max(0.0, now + step))));
        }
        // Done on each pass whether or not a key came, so the window follows the player. The drain
        // after it is given a shorter time than the headless one, because keys and pictures are
        // served by this same loop.
        window.showLatest(*player.getPlayerView());
        mainQueue.drain(std::chrono::milliseconds(5));
    }
    // True stands for quitting, a signal and a camera refusal alike; the caller works out which it
    // was.
    return true;
}

// Checks go from cheap to costly: the words of the command line, the folders, the files named in
// the texts, and only then the loading and building of the template. A wrong command line returns
// through usageError, unusable input through inputFailure. From the build on, a failing path has
// to stop the player, and the camera too once its start has been tried.
int runPreview(const std::vector<std::string>& args) {
    const Command& command = *findCommand("preview");
    std::string folder, replace, dumpFolder;
    CameraPreviewOptions camera;
    PreviewOverlayOptions overlays;
    // The have flags record that an option was given, whatever its value: `--speed 1` equals the
    // default but is still refused together with --camera.
    bool headless = false, haveFrames = false, haveSpeed = false, filesOnly = false;
    // Set by the options that mean nothing without a camera, so that they are refused instead of
    // ignored when --camera is absent.
    bool cameraOptions = false;
    long long frames = 0;
    double speed = 1.0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!filesOnly) {
            // Each option below that reads args[++i] must be in this list, since the list is what
            // guarantees that a next word exists. That word is taken as the value even when it
            // starts with a dash.
            const bool takesValue =
                arg == "--replace" || arg == "--speed" || arg == "--frames" || arg == "--camera" ||
                arg == "--camera-size" || arg == "--camera-template" || arg == "--dump" ||
                arg == "--sticker" || arg == "--filter" || arg == "--camera-set" ||
                arg == "--face-lib" || arg == "--seg-lib" || arg == "--seg-model" ||
                arg == "--seg-digest" || arg == "--face-sticker";
            if (takesValue && i + 1 >= args.size())
                return usageError(command, arg + " needs a value");
            // An empty folder, file or library name names nothing: refused, not ignored.
            if (takesValue && args[i + 1].empty())
                return usageError(command, arg + " needs a value, not an empty one");
            // From here on each word is taken as the folder, which lets a folder whose name starts
            // with a dash be given.
            if (arg == kEndOfOptions) {
                filesOnly = true;
                continue;
            }
            if (arg == "--replace") {
                replace = args[++i];
                continue;
            }
            if (arg == "--speed") {
                // Both ends of the range are allowed. The index has already moved on, so args[i]
                // in the message is the rejected value and not the option.
                if (!parseNumber(args[++i], speed) || speed < 0.25 || speed > 4)
                    return usageError(command, "bad --speed " + args[i] + " (0.25 to 4)");
                haveSpeed = true;
                continue;
            }
            if (arg == "--frames") {
                if (!parseCount(args[++i], frames) || frames < 1)
                    return usageError(command, "bad --frames " + args[i] + " (1 or more)");
                haveFrames = true;
                continue;
            }
            if (arg == "--camera") {
                camera.device = args[++i];
                if (!isCameraDescription(camera.device))
                    return usageError(command, "bad --camera " + camera.device +
                                                   " (v4l2:PATH, file:PATH or "
                                                   "synthetic:WxH[:RRGGBB])");
                continue;
            }
            if (arg == "--camera-size") {
                long long code = 0;
                if (!parseCount(args[++i], code) || code > 2)
                    return usageError(command, "bad --camera-size " + args[i] + " (0, 1 or 2)");
                camera.size = static_cast<int>(code);
                cameraOptions = true;
                continue;
            }
            if (arg == "--camera-template") {
                camera.templateFolder = args[++i];
                cameraOptions = true;
                continue;
            }
            if (arg == "--mirror") {
                camera.mirror = true;
                cameraOptions = true;
                continue;
            }
            // The order of the options is kept, as it decides which sticker lies on top.
            if (arg == "--sticker") {
                overlays.stickerFolders.push_back(args[++i]);
                continue;
            }
            if (arg == "--filter") {
                // A non-empty name can stand for "already given" because empty values were turned
                // away above.
                if (!overlays.filterFolder.empty())
                    return usageError(command, "only one --filter may be given");
                overlays.filterFolder = args[++i];
                continue;
            }
            if (arg == "--camera-set") {
                std::pair<std::string, double> setting;
                if (!parseCameraSetting(args[++i], setting))
                    return usageError(command, "bad --camera-set " + args[i] +
                                                   " (PROPERTY=NUMBER; properties: " +
                                                   cameraSettingNames() + ")");
                overlays.cameraSettings.push_back(setting);
                continue;
            }
            // The library and model names hold one value each, so a repeated option replaces the
            // earlier one, while digests add up to a list of accepted ones.
            if (arg == "--face-lib" || arg == "--seg-lib" || arg == "--seg-model" ||
                arg == "--seg-digest") {
                const std::string& value = args[++i];
                if (arg == "--face-lib") camera.faceLibrary = value;
                if (arg == "--seg-lib") camera.segmentationLibrary = value;
                if (arg == "--seg-model") camera.segmentationModel = value;
                if (arg == "--seg-digest") camera.modelDigests.push_back(value);
                cameraOptions = true;
                continue;
            }
            if (arg == "--face-sticker") {
                camera.faceStickers.push_back(args[++i]);
                cameraOptions = true;
                continue;
            }
            if (arg == "--dump") {
                dumpFolder = args[++i];
                continue;
            }
            if (arg == "--headless") {
                headless = true;
                continue;
            }
            // A lone "-" is refused here too. An empty word passes and is stored as the folder,
            // which then still counts as not given.
            if (!arg.empty() && arg[0] == '-') return usageError(command, "unknown option " + arg);
        }
        if (!folder.empty()) return usageError(command, "only one template folder may be given");
        folder = arg;
    }
    // Decided after the whole command line is read, so --camera may come before or after the
    // options that need it.
    const bool cameraMode = !camera.device.empty();
    if (folder.empty()) return usageError(command, "no template folder given");
    // Unequal flags mean one was given without the other: --headless alone would have no end set,
    // and --frames alone has no meaning in a window.
    if (haveFrames != headless) return usageError(command, "--headless and --frames N go together");
    if (!dumpFolder.empty() && !headless) return usageError(command, "--dump needs --headless");
    if (cameraOptions && !cameraMode)
        return usageError(command,
                          "--camera-size, --camera-template, --mirror, the libraries and "
                          "--face-sticker need --camera");
    if (!camera.segmentationLibrary.empty() && camera.segmentationModel.empty())
        return usageError(command, "--seg-lib needs --seg-model FILE");
    if (camera.segmentationLibrary.empty() &&
        (!camera.segmentationModel.empty() || !camera.modelDigests.empty()))
        return usageError(command, "--seg-model and --seg-digest need --seg-lib");
    // This also ties --camera-set to --camera: the template option it requires has set
    // cameraOptions, and the check above has already asked for a camera.
    if (!overlays.cameraSettings.empty() && camera.templateFolder.empty())
        return usageError(command, "--camera-set needs --camera-template");
    // With a camera the folder supplies only the canvas and no music is passed to the player, so
    // there would be nothing for these two to act on.
    if (cameraMode && (!replace.empty() || haveSpeed))
        return usageError(command, "--replace and --speed do not go with --camera");
    // The exit code of the check is passed on as it is, here and for the overlay folders below.
    const int notFolder = checkTemplateFolder(command, folder);
    if (notFolder != kExitOk) return notFolder;
    if (access(folder.c_str(), R_OK) != 0) return inputFailure(command, "cannot read " + folder);
    for (const std::string& overlay : overlays.stickerFolders) {
        const int notOverlay = checkTemplateFolder(command, overlay);
        if (notOverlay != kExitOk) return notOverlay;
    }
    if (!overlays.filterFolder.empty()) {
        const int notOverlay = checkTemplateFolder(command, overlays.filterFolder);
        if (notOverlay != kExitOk) return notOverlay;
    }

    if (headless) {
        // SDL reads these variables when it opens its drivers, so they must be set before the
        // player or a window exists. The video driver is overwritten even if the caller named one.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        const char* audioDriver = std::getenv("SDL_AUDIODRIVER");
        // A variable that is set but empty counts as not set; a named audio driver stays.
        if (audioDriver == nullptr || *audioDriver == '\0') setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    auto& mainQueue = Tolvane::Core::MainQueue::shared();
    // Set before the player exists, as the loops in this command are what drain the queue.
    mainQueue.setDrainedByHost(true);

    // The pictures of --dump never replace a file the preview reads: checked by the names the
    // folders and texts give before the template is loaded, and once it is built by the files
    // the engine resolved for it.
    CommandInputs inputs;
    // Doubles as the flag for "a dump was asked for": null switches off both the collecting of
    // input names and the two overwrite checks.
    CommandInputs* dumpInputs = dumpFolder.empty() ? nullptr : &inputs;
    if (dumpInputs != nullptr) {
        inputs.addFolder(folder, "the template");
        for (const std::string& overlay : overlays.stickerFolders)
            inputs.addFolder(overlay, "the sticker template");
        inputs.addFolder(overlays.filterFolder, "the filter template");
        addCameraInputs(camera, inputs);
    }
    ReplaceOptions replacement;
    // Holds an exit code. The empty third argument is the place where `tolvane render` passes its
    // --gen1-records file, an option the preview does not have.
    const int read = readReplaceOptions(command, replace, std::string(), replacement, dumpInputs);
    if (read != kExitOk) return read;
    if (dumpInputs != nullptr) {
        // A temporary object, used only to compare the names it would write with the inputs:
        // --frames 3 means frame-00000.png to frame-00002.png. The folder is made much later, by
        // prepare().
        const std::string overwrite = FrameDump(dumpFolder, frames).refusal(inputs);
        if (!overwrite.empty()) return inputFailure(command, overwrite);
    }
    auto tlTemplate = TLTemplate::create(folder, TLTemplate::kTypePlayer);
    // Creation can fail with no object or with an invalid one; only the second has a problem text
    // to ask for.
    if (!tlTemplate || !tlTemplate->isVaild()) {
        return unusableTemplate(command, folder, folder + " holds no template that can be played",
                                tlTemplate ? tlTemplate->problem() : std::string());
    }
    replacement.applyTo(*tlTemplate);
    std::unique_ptr<PreviewCamera> cameraPreview;
    std::string musicPath;
    if (cameraMode) {
        // The folder's template serves to set up the camera and is then replaced by the camera's
        // own. From here on tlTemplate, with its size, rate, length and overlays, means the
        // camera's, and the music path stays empty.
        cameraPreview = std::make_unique<PreviewCamera>(camera, *tlTemplate, headless);
        tlTemplate = cameraPreview->handle();
    } else {
        tlTemplate->setIsKeepAssetVoice(true);
        musicPath = TLTemplateRender::templateMusicPath(*tlTemplate);
    }
    auto player = TLTemplatePlayer::create(tlTemplate, musicPath);
    if (!player) return inputFailure(command, folder + " cannot be played");
    auto listener = std::make_shared<Listener>();
    // Set before the build and the start so that no report is missed. This function keeps its own
    // reference, because the summary reads the listener after the player has stopped.
    player->setDelegate(listener);
    if (!player->commit()) {
        const std::string why = player->error();
        return inputFailure(command, "cannot build " + folder + (why.empty() ? "" : ": " + why));
    }
    // Only now are the files the engine chose known, so names that the folder and the texts did
    // not show are caught here. The camera has not been started yet, so the player alone is
    // stopped.
    if (dumpInputs != nullptr) {
        inputs.addResolvedFiles(tlTemplate->resolvedFiles(), folder, "the template");
        const std::string overwrite = FrameDump(dumpFolder, frames).refusal(inputs);
        if (!overwrite.empty()) {
            player->stop();
            return inputFailure(command, overwrite);
        }
    }
    if (haveSpeed) player->setAudioSpeed(static_cast<float>(speed), 1.0f);
    {
        // One string carries the first reason met: overlays are tried only when the camera
        // started, and a failure of either takes the same way out.
        std::string problem = cameraPreview ? cameraPreview->start() : std::string();
        if (problem.empty()) problem = applyPreviewOverlays(overlays, *tlTemplate);
        if (!problem.empty()) {
            player->stop();
            if (cameraPreview) cameraPreview->stop();
            return inputFailure(command, problem);
        }
    }

    // The announcement comes once Ctrl-C is caught. A frame being drawn is finished before the
    // play stops; one that takes long does not hold the command past the grace time.
    const char interrupted[] = "tolvane preview: interrupted";
    InterruptGuard interrupt;
    interrupt.setForcedEnd(interrupted, dumpFolder);
    std::fprintf(stderr, "playing %s (%dx%d, %g fps, %lld frames)\n", folder.c_str(),
                 tlTemplate->getOutputWidth(), tlTemplate->getOutputHeight(),
                 tlTemplate->frameRate(), static_cast<long long>(tlTemplate->realDuration()));
    // How the play ended, once the player has stopped: interrupted, a frame that could not be
    // drawn (the player stops there), or played.
    auto ending = [&](const std::string& drawFailure) {
        // A signal outranks a drawing failure: if both happened, the result is the signal's exit
        // code, such as 130 for Ctrl-C.
        if (interrupt.interrupted()) {
            std::fprintf(stderr, "%s\n", interrupted);
            return interrupt.exitCode();
        }
        if (!drawFailure.empty())
            return inputFailure(command, "cannot play " + folder + ": " + drawFailure);
        return kExitOk;
    };
    if (!headless) {
        TLPlayerWindow window;
        if (!window.open("tolvane preview - " + folder, tlTemplate->getOutputWidth(),
                         tlTemplate->getOutputHeight())) {
            player->stop();
            if (cameraPreview) cameraPreview->stop();
            return inputFailure(command, "cannot open a window (try --headless --frames N)");
        }
        // The window lives in this block, so the player is stopped before the window is destroyed.
        // Both failure texts are copied before stop(), so they tell of the play itself.
        const bool played = playInWindow(*player, window, interrupt, cameraPreview);
        const std::string drawFailure = player->drawFailure();
        const std::string startFailure = player->error();
        player->stop();
        if (cameraPreview) cameraPreview->stop();
        // The most basic cause is reported first: a refused start, then a refused camera template,
        // then what ending() finds.
        if (!played) return cannotPlay(command, folder, startFailure);
        if (refused(cameraPreview)) return inputFailure(command, cameraPreview->refusal());
        return ending(drawFailure);
    }

    std::unique_ptr<FrameDump> dump;
    if (!dumpFolder.empty()) {
        dump = std::make_unique<FrameDump>(dumpFolder, frames);
        // This makes the folder, so a preview that failed in any step above leaves no new folder
        // behind.
        if (!dump->prepare()) {
            player->stop();
            if (cameraPreview) cameraPreview->stop();
            return inputFailure(command, "cannot make " + dumpFolder);
        }
        // The callback holds cameraPreview by reference, so that variable must outlive the
        // attachment, which ends at detach() below. Without a camera it returns false.
        dump->attach(*player->getPlayerView(), [&cameraPreview] { return refused(cameraPreview); });
    }
    const int code = playHeadless(*player, *listener, frames, interrupt, cameraPreview);
    // Position, pause state and failure texts are taken before stop(), so the summary describes
    // the play as it ended.
    const int64_t lastFrame = player->currentFrameIndex();
    const bool paused = !player->isPlay();
    const std::string drawFailure = player->drawFailure();
    const std::string startFailure = player->error();
    player->stop();
    // Detached once the player has stopped, so no frame can still be on its way to the dump, and
    // before the camera behind the callback goes.
    if (dump) dump->detach(*player->getPlayerView());
    if (cameraPreview) cameraPreview->stop();
    if (code != kExitOk) return cannotPlay(command, folder, startFailure);
    // The refusal can come after pictures were already shown, so what was dumped up to then is
    // thrown away.
    if (refused(cameraPreview)) {
        if (dump) dump->discard();
        return inputFailure(command, cameraPreview->refusal());
    }
    // A dump folder made for a play that stopped at its first frame is not left behind empty.
    if (dump && !drawFailure.empty()) dump->discard();
    const int ended = ending(drawFailure);
    if (ended != kExitOk) return ended;
    // Looked at last: after an interruption or a drawing failure that reason is reported, not the
    // failed write. No summary is printed in this case.
    if (dump && dump->failed()) return inputFailure(command, "cannot write into " + dumpFolder);

    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> json(text);
    json.StartObject();
    json.Key("played");
    json.StartArray();
    for (int64_t index : listener->mPlayed) json.Int64(index);
    json.EndArray();
    json.Key("offsets");
    json.StartArray();
    // Rounded to microseconds: 0.0123456789 becomes 12345.6789, then 12346, and prints as
    // 0.012346.
    for (double offset : listener->mOffsets) json.Double(std::round(offset * 1e6) / 1e6);
    json.EndArray();
    json.Key("lastFrame");
    json.Int64(lastFrame);
    json.Key("paused");
    json.Bool(paused);
    json.Key("rate");
    json.Double(tlTemplate->frameRate());
    json.Key("frames");
    json.Int64(tlTemplate->realDuration());
    // The key is left out without --dump, so a reader can tell "no dump" from "0 files written".
    if (dump) {
        json.Key("dumped");
        json.Int64(dump->written());
    }
    json.EndObject();
    // Reached only by a play that succeeded; each failure above returned before any JSON was
    // written.
    std::fprintf(resultOut(), "%s\n", text.GetString());
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
