// Records the microphone to a file while a template is previewed: the template player makes one
// on a path and starts, pauses, resumes and stops it. Each start begins a new file at the path;
// resuming after a pause continues the same file. There is no permission to ask for here: when
// no capture device can be opened the recorder logs "麦克风权限获取失败" as a warning and stays
// inert (every call does nothing).
#pragma once

#include <memory>
#include <string>

namespace Tolvane::Core {

class MicrophoneCapture;

class AudioRecord {
public:
    explicit AudioRecord(const std::string& path);
    virtual ~AudioRecord();  // stops: the file is complete
    AudioRecord(const AudioRecord&) = delete;
    AudioRecord& operator=(const AudioRecord&) = delete;

    void startRecord();
    void pauseRecord();
    void resumeRecord();
    void stopRecord();

    const std::string& path() const { return mPath; }
    // startRecord has opened a file at least once.
    bool hasRecorded() const { return mRecorded; }

private:
    std::string mPath;
    std::unique_ptr<MicrophoneCapture> mCapture;
    bool mRecording = false;
    bool mRecorded = false;
};

}  // namespace Tolvane::Core
