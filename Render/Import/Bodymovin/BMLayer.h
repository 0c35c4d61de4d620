// One layer row of a Bodymovin description, as the reader prepares it for the tree builder. Each
// field is named after its key and keeps its default when the key is missing or has another
// type; the nested objects are kept as compact JSON text for the builder to parse.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

struct BMLayer {
    int32_t ind = 0;
    int32_t ty = 0;
    int32_t w = 0;
    int32_t h = 0;
    int32_t sw = 0;
    int32_t sh = 0;
    std::string sc;
    std::string refId;
    int32_t ddd = 0;
    double st = 0.0;
    double ip = 0.0;
    double op = 0.0;
    int32_t parent = -1;
    int32_t bm = 0;
    int32_t tt = 0;
    int32_t td = 0;
    bool hd = false;  // hidden: not drawn, still a matte or parent
    int32_t ao = 0;   // 1: auto-oriented along its position path
    // Time stretch. Exporters leave "sr" out when it is 1; a missing value must not stop the
    // layer's time, so the default is 1.
    double sr = 1.0;
    std::string t;                // object
    std::string ks;               // object
    std::string masksProperties;  // array
    std::string shapes;           // array
    std::string ef;               // array
    std::string sy;               // array
    std::string tm;               // object
    std::string pe;               // object
};

}  // namespace Tolvane::Core
