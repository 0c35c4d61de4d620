/*
 * Holds the path of a sound file and checks that the file and the item's times are usable.
 */
#include "tolvane/TLAudioItem.h"

#include <sys/stat.h>

TLAudioItem::TLAudioItem(const std::string& path) : mFilePath(path) {}

std::shared_ptr<TLAudioItem> TLAudioItem::create(const std::string& path) {
    return std::make_shared<TLAudioItem>(path);
}

bool TLAudioItem::isVaild() const {
    if (mFilePath.empty()) return false;
    struct stat status {};
    if (stat(mFilePath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    // Written so that NaN fails every test.
    if (!(mDuration >= 0) || !(mInPoint >= 0) || !(mStartTime >= 0) || !(mEndTime >= 0)) {
        return false;
    }
    // An end of 0 is not compared: start 5 with end 0 passes, start 5 with end 3 fails.
    return !(mEndTime > 0 && mStartTime > mEndTime);
}
