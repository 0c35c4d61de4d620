// What a template file is: plain, or one of the engine's two pack forms.
#pragma once

enum class FileCodecVersion : int {
    Plain = 0,      // stored as is
    Scrambled = 1,  // version-1 pack: bytes shifted by a per-file amount
    AES = 2,        // version-2 pack: AES-128-ECB under a key derived from its own header
};
