// The C forms of the face-landmark and segmentation libraries' entry points and of the shared
// frame they are handed, as the adapters call them. The public header tolvane/TLFaceLibrary.h
// declares the same for library writers; the interface layer checks at compile time that the
// two agree.
#pragma once

namespace Tolvane::Core::FaceLibraryAbi {

struct BgraBuffer {
    const unsigned char* pixels;
    int width;
    int height;
    int stride;
    void (*retain)(BgraBuffer* buffer);
    void (*release)(BgraBuffer* buffer);
    void* owner;
};

using CreateGraph = void* (*)(bool flag, int mode);
using DestroyGraph = void (*)(void* graph);
using StartGraph = int (*)(void* graph, void* options);
using ProcessFrame = void (*)(void* graph, BgraBuffer* frame, int width, int height);
using StopGraph = void (*)(void* graph);
using FaceCount = int (*)(void* graph);
using FaceLandmarks = void (*)(void* graph, int face, float** points, int* count, void** extra);

using SegmentCreate = int (*)(const char* modelPath, int device, void** handle);
using SegmentRun = int (*)(void* handle, const unsigned char* pixels, int format, int stride,
                           int width, int height, int orientation, int mode, unsigned char** mask,
                           int* report1, int* report2);
using SegmentSetGrade = int (*)(int grade, void** handle);
using SegmentDestroy = int (*)(void* handle);

}  // namespace Tolvane::Core::FaceLibraryAbi
