// The error objects the interface hands to applications (delegate callbacks of the player, the
// exporter and the tools): domain "ZEError", an integer code and a user-info map, whose entry
// "error message" carries the text. Codes in use: 1100 failures of rendering or writing a video,
// 1300 failed set-up of a recording or of an audio writer input.
#pragma once

#include <map>
#include <string>

class ZEError {
public:
    using UserInfo = std::map<std::string, std::string>;

    static constexpr const char* kDomain = "ZEError";
    static constexpr const char* kMessageKey = "error message";
    static constexpr int kCodeWriting = 1100;
    static constexpr int kCodeSetUp = 1300;

    ZEError() = default;
    ZEError(int code, UserInfo userInfo);

    // Default user-info entries per code; no code in use has any, so the map is empty.
    static const std::map<int, UserInfo>& getErrorUserInfoDefault();
    // An error of the code whose user info is the code's defaults overlaid with the given
    // entries (which win on equal keys); null gives the defaults alone.
    static ZEError generateZEError(int code, const UserInfo* userInfo);
    // The reporters' form: one "error message" entry.
    static ZEError withMessage(int code, const std::string& message);

    const std::string& domain() const { return mDomain; }
    int code() const { return mCode; }
    const UserInfo& userInfo() const { return mUserInfo; }
    // The "error message" entry, or empty.
    std::string message() const;

private:
    std::string mDomain = kDomain;
    int mCode = 0;
    UserInfo mUserInfo;
};
