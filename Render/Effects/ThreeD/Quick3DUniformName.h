// Names of a uniform record's fields ("pointLights[2].color") built in one reused buffer, so that
// writing the records every frame does not allocate a string per field.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Tolvane::Core {

class Quick3DUniformName {
public:
    // Room for the longest name the scene program declares.
    static constexpr size_t kCapacity = 64;

    Quick3DUniformName() { mName.reserve(kCapacity); }

    // The part every name starts with: first then second ("pointLight" "s[2].").
    void setPrefix(std::string_view first, std::string_view second = {}) {
        mName.assign(first);
        mName.append(second);
        mPrefixLength = mName.size();
    }

    // The prefix and the field; valid until the next call.
    std::string_view operator()(std::string_view field) {
        mName.resize(mPrefixLength);
        mName.append(field);
        return mName;
    }

private:
    std::string mName;
    size_t mPrefixLength = 0;
};

}  // namespace Tolvane::Core
