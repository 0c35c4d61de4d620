// The settings records compare member by member, the key colours within 1e-6 per channel; the
// camera-template manager queues work for a record only when a setter changes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Camera/CameraTemplateManager.h"
#include "Camera/CameraTemplateSettings.h"

using namespace Tolvane::Core;

TEST(CameraTemplateSettings, RecordsDifferWhenAMemberDoes) {
    struct Case {
        std::string label;
        std::function<bool()> differs;
        bool expected;
    };
    const Case cases[] = {
        {"defaults", [] { return ChromaKeySettings() != ChromaKeySettings(); }, false},
        {"key colour within 1e-6",
         [] {
             ChromaKeySettings a, b;
             b.keyColor.g = 1.0f - 5e-7f;
             b.keyColor.r = 4e-7f;
             return a != b;
         },
         false},
        {"key colour 1e-4 off",
         [] {
             ChromaKeySettings a, b;
             b.keyColor.b = 1e-4f;
             return a != b;
         },
         true},
        {"similarity",
         [] {
             ChromaKeySettings a, b;
             b.similarity = 71;
             return a != b;
         },
         true},
        {"skin hue",
         [] {
             FaceBeautySettings a, b;
             b.skinHue = 6;
             return a != b;
         },
         true},
        {"beauty enabled",
         [] {
             FaceBeautySettings2 a, b;
             b.enable = true;
             return a != b;
         },
         true},
        {"forehead",
         [] {
             FaceReshapeSettings a, b;
             b.foreheadStrength = -1;
             return a != b;
         },
         true},
        {"reshape equal", [] { return FaceReshapeSettings() != FaceReshapeSettings(); }, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.differs(), c.expected) << c.label;
}

TEST(CameraTemplateSettings, OnlyChangedRecordsQueueWork) {
    struct Case {
        std::string label;
        std::function<void(CameraTemplateManager&)> set;
        int32_t pending;
    };
    const Case cases[] = {
        {"equal records",
         [](CameraTemplateManager& m) {
             m.setChromaKeySettings(ChromaKeySettings());
             m.setFaceBeautySettings(FaceBeautySettings());
             m.setFaceBeautySettings2(FaceBeautySettings2());
             m.setFaceReshapeSettings(FaceReshapeSettings());
         },
         0},
        {"key colour within 1e-6",
         [](CameraTemplateManager& m) {
             ChromaKeySettings s;
             s.keyColor.g = 1.0f - 5e-7f;
             m.setChromaKeySettings(s);
         },
         0},
        {"similarity",
         [](CameraTemplateManager& m) {
             ChromaKeySettings s;
             s.similarity = 71;
             m.setChromaKeySettings(s);
         },
         CameraTemplateManager::kChromaKeyBit},
        {"beauty and reshape",
         [](CameraTemplateManager& m) {
             FaceBeautySettings2 beauty;
             beauty.enable = true;
             m.setFaceBeautySettings2(beauty);
             FaceReshapeSettings reshape;
             reshape.bigEye = 30;
             m.setFaceReshapeSettings(reshape);
             m.setFaceBeautySettings(FaceBeautySettings());
         },
         CameraTemplateManager::kFaceBeauty2Bit | CameraTemplateManager::kFaceReshapeBit},
    };
    for (const Case& c : cases) {
        // No render context: the setters only keep the records and mark them.
        CameraTemplateManager manager(nullptr, OverlayTemplateBuilder());
        c.set(manager);
        EXPECT_EQ(manager.pendingSettings(), c.pending) << c.label;
    }
}
