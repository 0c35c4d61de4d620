# Every third-party library the engine links, found through pkg-config or CMake packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

pkg_check_modules(TLDEPS REQUIRED IMPORTED_TARGET
  egl glesv2
  freetype2 harfbuzz fontconfig
  libpng libjpeg libwebp libwebpdemux libheif libtiff-4 libopenjp2)

# Libraries the engine opens at run time, when a command first needs them (FFmpeg: media reading
# and writing; SDL2: the preview window, the sound device, the microphone), so that every other
# command starts without loading them and the many libraries they link: the engine is built with
# their headers only. Tests link them, as they call them directly.
pkg_check_modules(TLRUNTIME REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample sdl2)

# libavdevice is opened at run time by the V4L2 camera alone (it brings some fifty libraries
# that every other command would load at start): only its headers are needed here.
pkg_check_modules(TLAVDEVICE REQUIRED libavdevice)

find_library(GIF_LIBRARY gif REQUIRED)
find_library(SONIC_LIBRARY sonic REQUIRED)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
find_path(EASYLOGGING_INCLUDE_DIR easylogging++.h REQUIRED)
