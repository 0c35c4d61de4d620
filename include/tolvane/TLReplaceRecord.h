// The outcome of one record or precise entry of a replacement description.
#pragma once

#include <string>

struct TLReplaceRecord {
    int record = -1;     // index in the description's root array
    int precise = -1;    // index in the record's "replaces" list; -1 for the record itself
    std::string target;  // the asset key (records) or "d_key" (precise entries)
    int type = 0;        // effective type: 1 media, 2 text, 3 power text
    bool applied = false;
    std::string reason;      // why it was (or would be) skipped
    std::string attributes;  // parsed attributes as JSON text (describeReplacement only)
};
