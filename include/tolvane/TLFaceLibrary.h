/* The C entry points of the two run-time libraries the camera mode can use: a face-landmark
 * library and a person-segmentation library. Tolvane opens each with dlopen(RTLD_NOW |
 * RTLD_LOCAL) from an absolute path the application gives (TLTemplate::loadFaceLibrary,
 * TLTemplate::loadSegmentationLibrary) and looks the names below up one by one; a name the
 * library does not define leaves that entry unused.
 *
 * Face landmarks. A graph runs over the frames of one live source:
 *   tl_createFaceLandmarkGpuGraph(flag, mode)  a new graph, or null (the camera passes false, 1);
 *   tl_startFaceGraph(graph, options)          options is null; lowest bit set when started;
 *   tl_processPixelbuffer(graph, frame, w, h)  one new frame; the library owns the reference it
 *                                              is given and gives it back with frame->release
 *                                              (at once or after working on it);
 *   tl_getFaceNum(graph)                       faces found in the last frame processed;
 *   tl_getFaceLandmarkData(graph, face, &points, &count, &extra)
 *                                              points: a malloc'd block of count floats, x, y, z
 *                                              per point as fractions of the frame from its top
 *                                              left; extra: a second malloc'd block or null. The
 *                                              caller frees both. Faces of exactly 468 points are
 *                                              used, any other count is ignored;
 *   tl_stopFaceGraph(graph), tl_destroyFaceLandmarkGpuGraph(graph).
 * All calls come from the thread that draws.
 *
 * Segmentation, one handle for one model file (whose SHA-256 digest the application accepted):
 *   tl_segment_create(model_path, device, &handle)   0 on success (device 0 CPU, 1 GPU, 2 any);
 *   tl_segment_run(handle, pixels, format, stride, width, height, orientation, mode, &mask,
 *                  &report1, &report2)               0 on success; mask: width x height bytes
 *                                                    (255 person, 0 background) that stay the
 *                                                    library's and are read before the next call;
 *                                                    format 1 is four bytes a pixel;
 *   tl_segment_setgrade(grade, &handle)              0 on success;
 *   tl_segment_destroy(handle)                       0 on success.
 * Calls on one handle never overlap. */
#ifndef TOLVANE_TL_FACE_LIBRARY_H
#define TOLVANE_TL_FACE_LIBRARY_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A packed B, G, R, A frame shared by reference count. */
typedef struct tl_bgra_buffer tl_bgra_buffer;
struct tl_bgra_buffer {
    const unsigned char* pixels;
    int width;
    int height;
    int stride; /* bytes a row */
    void (*retain)(tl_bgra_buffer* buffer);
    void (*release)(tl_bgra_buffer* buffer);
    void* owner; /* Tolvane's; not to be touched */
};

void* tl_createFaceLandmarkGpuGraph(bool flag, int mode);
void tl_destroyFaceLandmarkGpuGraph(void* graph);
int tl_startFaceGraph(void* graph, void* options);
void tl_processPixelbuffer(void* graph, tl_bgra_buffer* frame, int width, int height);
void tl_stopFaceGraph(void* graph);
int tl_getFaceNum(void* graph);
void tl_getFaceLandmarkData(void* graph, int face, float** points, int* count, void** extra);

int tl_segment_create(const char* model_path, int device, void** handle);
int tl_segment_run(void* handle, const unsigned char* pixels, int format, int stride, int width,
                   int height, int orientation, int mode, unsigned char** mask, int* report1,
                   int* report2);
int tl_segment_setgrade(int grade, void** handle);
int tl_segment_destroy(void* handle);

#ifdef __cplusplus
}
#endif

#endif
