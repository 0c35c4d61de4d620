/*
 * Forwards recording calls to a microphone capture, with mRecording letting pause, resume and stop
 * through only after a successful start.
 */
#include "RenderPlatforms/Linux/Services/Player/AudioRecord.h"

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Player/MicrophoneCapture.h"

namespace Tolvane::Core {

AudioRecord::AudioRecord(const std::string& path)
    : mPath(path), mCapture(std::make_unique<MicrophoneCapture>()) {}

AudioRecord::~AudioRecord() { stopRecord(); }

void AudioRecord::startRecord() {
    mRecording = mCapture->start(mPath);
    if (!mRecording) ZELogWarn("麦克风权限获取失败");
    // Stays true when a later start fails.
    mRecorded = mRecorded || mRecording;
}

void AudioRecord::pauseRecord() {
    if (mRecording) mCapture->pause();
}

void AudioRecord::resumeRecord() {
    if (mRecording) mCapture->resume();
}

void AudioRecord::stopRecord() {
    // Lets the destructor call this again after an explicit stop.
    if (!mRecording) return;
    mCapture->stop();
    mRecording = false;
}

}  // namespace Tolvane::Core
