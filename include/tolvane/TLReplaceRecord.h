// The outcome of one record or precise entry of a replacement description.
#pragma once

#include <string>

struct TLReplaceRecord {
    int record = -1;   // index in the description's root array
    int precise = -1;  // index in the record's "replaces" list; -1 for the record itself
    // The asset's key as the template's description gives it (records), or "d_key" (precise
    // entries).
    std::string target;
    int type = 0;  // effective type: 1 media, 2 text, 3 power text
    bool applied = false;
    std::string reason;      // why it was (or would be) skipped
    std::string attributes;  // parsed attributes as JSON text (describeReplacement only)
};
