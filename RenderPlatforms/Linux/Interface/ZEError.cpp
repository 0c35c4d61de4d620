/*
 * Builds error values from a code and a map of details: the defaults for the code are copied
 * first, then the caller's entries are laid over them.
 */
#include "tolvane/ZEError.h"

#include <utility>

ZEError::ZEError(int code, UserInfo userInfo) : mCode(code), mUserInfo(std::move(userInfo)) {}

const std::map<int, ZEError::UserInfo>& ZEError::getErrorUserInfoDefault() {
    static const std::map<int, UserInfo> defaults;
    return defaults;
}

ZEError ZEError::generateZEError(int code, const UserInfo* userInfo) {
    UserInfo info;
    const auto& defaults = getErrorUserInfoDefault();
    const auto found = defaults.find(code);
    if (found != defaults.end()) info = found->second;
    if (userInfo != nullptr) {
        // A key present in both maps takes the caller's value, because operator[] overwrites;
        // insert would keep the default.
        for (const auto& entry : *userInfo) info[entry.first] = entry.second;
    }
    return ZEError(code, std::move(info));
}

ZEError ZEError::withMessage(int code, const std::string& message) {
    const UserInfo info{{kMessageKey, message}};
    return generateZEError(code, &info);
}

std::string ZEError::message() const {
    const auto found = mUserInfo.find(kMessageKey);
    return found == mUserInfo.end() ? std::string() : found->second;
}
