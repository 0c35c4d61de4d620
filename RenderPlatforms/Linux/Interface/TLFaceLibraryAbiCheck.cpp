// The adapters call the face and segmentation libraries through the forms of
// Camera/FaceLibraryAbi.h; library writers build against tolvane/TLFaceLibrary.h. These checks
// keep the two the same.
#include <cstddef>
#include <type_traits>

#include "Camera/FaceLibraryAbi.h"
#include "tolvane/TLFaceLibrary.h"

namespace Abi = Tolvane::Core::FaceLibraryAbi;

// Two fields of equal size could trade places without changing sizeof, so the offsets below are
// compared as well as the size.
static_assert(sizeof(Abi::BgraBuffer) == sizeof(tl_bgra_buffer), "frame layout");
static_assert(offsetof(Abi::BgraBuffer, pixels) == offsetof(tl_bgra_buffer, pixels), "pixels");
static_assert(offsetof(Abi::BgraBuffer, stride) == offsetof(tl_bgra_buffer, stride), "stride");
static_assert(offsetof(Abi::BgraBuffer, retain) == offsetof(tl_bgra_buffer, retain), "retain");
static_assert(offsetof(Abi::BgraBuffer, release) == offsetof(tl_bgra_buffer, release), "release");
static_assert(offsetof(Abi::BgraBuffer, owner) == offsetof(tl_bgra_buffer, owner), "owner");

// is_same_v asks for the exact function pointer type: return type, parameters and noexcept.
// decltype does not evaluate its operand, so the functions are declared but never called or linked
// here.
static_assert(std::is_same_v<Abi::CreateGraph, decltype(&tl_createFaceLandmarkGpuGraph)>);
static_assert(std::is_same_v<Abi::DestroyGraph, decltype(&tl_destroyFaceLandmarkGpuGraph)>);
static_assert(std::is_same_v<Abi::StartGraph, decltype(&tl_startFaceGraph)>);
static_assert(std::is_same_v<Abi::StopGraph, decltype(&tl_stopFaceGraph)>);
static_assert(std::is_same_v<Abi::FaceCount, decltype(&tl_getFaceNum)>);
static_assert(std::is_same_v<Abi::FaceLandmarks, decltype(&tl_getFaceLandmarkData)>);
// A parameter added or retyped in one header alone stops the build here, instead of passing wrong
// arguments once the library is called through the pointer.
static_assert(std::is_same_v<Abi::SegmentCreate, decltype(&tl_segment_create)>);
static_assert(std::is_same_v<Abi::SegmentRun, decltype(&tl_segment_run)>);
static_assert(std::is_same_v<Abi::SegmentSetGrade, decltype(&tl_segment_setgrade)>);
static_assert(std::is_same_v<Abi::SegmentDestroy, decltype(&tl_segment_destroy)>);
