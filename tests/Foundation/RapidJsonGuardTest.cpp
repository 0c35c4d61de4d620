#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <new>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonMemory.h"

namespace {

using Tolvane::Core::JsonDocument;
using Tolvane::Core::JsonMemory;
using Tolvane::Core::JsonStringBuffer;
using Tolvane::Core::JsonTextReader;
using Tolvane::Core::JsonWriter;

}  // namespace

// Readers type-check members, but a slip in any of them must not abort the process on a
// downloaded template: RapidJSON's assertions are compiled to no-ops for the whole build, for
// the engine's documents and RapidJSON's own alike.
TEST(RapidJsonGuard, MisuseDoesNotAbort) {
    JsonDocument doc;
    doc.Parse("{\"a\":\"text\"}");
    ASSERT_FALSE(doc.HasParseError());
    EXPECT_TRUE(doc["missing"].IsNull());
    (void)doc["a"].GetInt();
    EXPECT_TRUE(doc["a"].IsString());

    rapidjson::Document plain;
    plain.Parse("[1]");
    (void)plain[5].GetString();
    EXPECT_TRUE(plain.IsArray());
}

// RapidJSON writes through whatever its allocator returns, null included. The engine's JSON types
// take their blocks through JsonAllocator, and a block that cannot be had throws std::bad_alloc
// instead: for a document's pool and stack, for the parser's stack, for an event parser's stack
// and for a writer's buffer. Each leaves its object whole, so it can be used again once memory is
// back.
TEST(RapidJsonGuard, AnAllocationThatFailsThrowsInsteadOfWritingThroughNull) {
    std::string text = R"({"name": "a string longer than thirteen bytes", "list": [)";
    for (int i = 0; i < 5000; ++i) text += (i ? ", " : "") + std::to_string(i);
    text += "]}";
    for (size_t limit : {size_t{0}, size_t{2000}, size_t{70000}, size_t{150000}}) {
        SCOPED_TRACE(limit);
        JsonDocument doc;
        {
            JsonMemory::Limit bound(limit);
            EXPECT_THROW(doc.Parse(text.c_str()), std::bad_alloc);
        }
        doc.Parse(text.c_str());
        ASSERT_FALSE(doc.HasParseError());
        EXPECT_EQ(doc["list"].Size(), 5000u);
        EXPECT_EQ(doc["list"][4999].GetInt(), 4999);
    }

    JsonDocument doc;
    doc.SetArray();
    {
        JsonMemory::Limit bound(0);
        EXPECT_THROW(doc.PushBack(1, doc.GetAllocator()), std::bad_alloc);
    }
    EXPECT_TRUE(doc.Empty());

    // An event parser: a nested text makes its stack grow past the first block.
    const std::string nested = std::string(200, '[') + std::string(200, ']');
    rapidjson::BaseReaderHandler<> handler;
    JsonTextReader reader;
    {
        JsonMemory::Limit bound(0);
        rapidjson::StringStream stream(nested.c_str());
        EXPECT_THROW(reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler), std::bad_alloc);
    }
    rapidjson::StringStream again(nested.c_str());
    EXPECT_FALSE(reader.Parse<rapidjson::kParseIterativeFlag>(again, handler).IsError());

    JsonStringBuffer buffer;
    JsonWriter writer(buffer);
    {
        JsonMemory::Limit bound(0);
        EXPECT_THROW(writer.StartArray(), std::bad_alloc);
    }
    EXPECT_EQ(buffer.GetSize(), 0u);
}
