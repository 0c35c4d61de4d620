// TLAudioItem: one piece of music or sound an application adds to a template: the file, where it
// sits on the template's timeline, which part of the file plays, whether that part repeats, and
// its volume. All times are seconds. The template handle turns an item into one or more tracks of
// the template's audio (TLTemplate::addAudioTrack) and keeps the ids of those tracks in the item.
//
// Items are shared (std::shared_ptr) and compared by identity. Used on the application's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TLAudioItem {
public:
    // filePath = path, volume 1, every other value 0 or false, no track ids.
    explicit TLAudioItem(const std::string& path);
    static std::shared_ptr<TLAudioItem> create(const std::string& path);

    // Usable: a path naming an existing file, no negative time, and a positive endTime not
    // before startTime.
    bool isVaild() const;

    const std::string& filePath() const { return mFilePath; }
    void setFilePath(const std::string& path) { mFilePath = path; }
    // Timeline time at which the item starts sounding.
    float inPoint() const { return mInPoint; }
    void setInPoint(float seconds) { mInPoint = seconds; }
    // Timeline length; below 0.1 the item lasts to the end of the template.
    float duration() const { return mDuration; }
    void setDuration(float seconds) { mDuration = seconds; }
    // Position in the file that sounds at inPoint.
    float startTime() const { return mStartTime; }
    void setStartTime(float seconds) { mStartTime = seconds; }
    // Where the used part of the file ends; below 0.1 the file is used from startTime on
    // without a repeat section.
    float endTime() const { return mEndTime; }
    void setEndTime(float seconds) { mEndTime = seconds; }
    // The used part repeats to fill the duration.
    bool isLoop() const { return mIsLoop; }
    void setIsLoop(bool loop) { mIsLoop = loop; }
    float volume() const { return mVolume; }
    void setVolume(float volume) { mVolume = volume; }

    // Ids of the tracks made from the item (an empty id where the audio could not be read).
    std::vector<std::string>& getAudioIds() { return mAudioIds; }
    const std::vector<std::string>& audioIds() const { return mAudioIds; }

private:
    std::string mFilePath;
    float mInPoint = 0;
    float mDuration = 0;
    float mStartTime = 0;
    float mEndTime = 0;
    bool mIsLoop = false;
    float mVolume = 1.0f;
    std::vector<std::string> mAudioIds;
};
