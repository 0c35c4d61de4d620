// Embedded images: only base64 "data:" URIs of a known image type, within the length limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Render/Common/DataUri.h"

namespace {

using Tolvane::Core::DataUri;

TEST(DataUri, DecodesBase64ImagesOfKnownTypesOnly) {
    const struct {
        std::string uri;
        std::string bytes;  // empty: refused
    } cases[] = {
        {"data:image/png;base64,iVBORw0KGgo=", "\x89PNG\r\n\x1a\n"},
        {"DATA:Image/JPEG;BASE64,/9j/", "\xff\xd8\xff"},
        {"data:image/webp;base64,UklGRg==", "RIFF"},
        {"data:image/gif;base64,R0lGODlh", "GIF89a"},
        {"data:text/plain;base64,aGk=", ""},
        {"data:image/svg+xml;base64,PHN2Zz4=", ""},
        {"data:image/png;charset=utf-8;base64,aGk=", ""},
        {"data:image/png,aGk=", ""},         // not base64
        {"data:image/png;base64", ""},       // no data
        {"data:image/png;base64,", ""},      // empty data
        {"data:image/png;base64,aG*=", ""},  // outside the alphabet
        {"data:image/png;base64,aGk", ""},   // not a multiple of four
        {"image/png;base64,aGk=", ""},       // no scheme
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        std::vector<unsigned char> bytes{1, 2, 3};
        std::string problem;
        const bool decoded = DataUri::DecodeImage(c.uri, bytes, problem);
        EXPECT_EQ(decoded, !c.bytes.empty());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        EXPECT_EQ(problem.empty(), decoded);
    }
}

TEST(DataUri, RefusesUrisOverTheLengthLimit) {
    const std::string head = "data:image/png;base64,";
    // As many whole base64 groups as fit the limit, then one group more.
    std::string uri = head + std::string((DataUri::kMaxUriBytes - head.size()) / 4 * 4, 'A');
    std::vector<unsigned char> bytes;
    std::string problem;
    EXPECT_TRUE(DataUri::DecodeImage(uri, bytes, problem));
    uri += "AAAA";
    EXPECT_FALSE(DataUri::DecodeImage(uri, bytes, problem));
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
