/*
 * Holds one template as fixed JSON text whose parts refer to each other by name and id.
 */
#include "EditingTemplate.h"

namespace TolvaneTest {

std::string editingTemplateText() {
    // The grey layer has its anchor and position both at the centre (10, 10) and so fills the
    // frame; the white one is anchored at its corner. Ranges are in seconds: 1 matches the
    // duration of 10 frames at 10 fps. The path of "op" leads to layer 2 and has to agree with
    // kSquareOpacityPath. Groups "g" and "h" list each other, so a walk over them must remember
    // what it has visited.
    return R"({"config_v": 3, "type": 1, "main": "main", "fps": 10, "duration": 10,
    "size": [20, 20], "bg": "#FF000000",
    "assets": [
        {"key": "grey", "type": 4, "name": "#FF404040", "size": [20, 20]},
        {"key": "white", "type": 4, "name": "#FFFFFFFF", "size": [8, 8]}
    ],
    "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 10, "size": [20, 20], "layers": [
        {"l": 0, "f": 1, "a": 1, "s": "grey", "t": [0, 0, 0], "r": [0, 0, 1],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [10, 10, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [10, 10, 0]}]}]}},
        {"l": 0, "f": 1, "a": 2, "s": "white", "t": [0, 0, 0], "r": [0, 0, 1],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [2, 2, 0]}]}]}}
    ]}],
    "editable_props": [
        {"t": 0, "id": "op", "n": "Opacity", "g": "outermost", "i": 0,
         "c": {"p": "main:2$$0:ADBE Transform Group$$0:ADBE Opacity", "t": 1, "bt": 5, "v": 100}},
        {"t": 1, "id": "g", "n": "Loop", "g": "outermost", "i": 1, "c": {"m": ["h", "op"]}},
        {"t": 1, "id": "h", "n": "Inner", "g": "g", "c": {"m": ["g"]}}
    ]})";
}

}  // namespace TolvaneTest
