// Settings that every use of RapidJSON in the engine shares; the build force-includes this file
// into every translation unit so that no RapidJSON header is ever seen without them.
#pragma once

// RapidJSON asserts on misuse (for example GetInt on a string). Templates are downloaded content
// and readers type-check every member, so a slip must never abort the process: the assertion
// becomes a no-op that does not evaluate its argument.
#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(x) ((void)sizeof(x))
#endif

#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 1
#endif
