#!/usr/bin/env bash
# Installs the built library into a scratch prefix and builds a small program against it twice,
# through find_package(Tolvane) and through pkg-config, then runs both; each must print
# "tolvane VERSION". The NOTICE file must be installed with the face mesh's credit, and every
# installed public header must compile on its own. Then the application example (examples/api)
# is built on the package and exports examples/ze2-basic with its photo replaced by a picture of
# another size, which must come out fitted into the photo's box; the MP4 it writes must hold a
# video track. A photo that cannot be read must make it fail with a message and write nothing.
# usage: InstallCheck.sh BUILD_DIR CONSUMER_SOURCE_DIR VERSION EXAMPLES_DIR [EXTRA_COMPILER_FLAGS]
set -euo pipefail
build="$1" consumer="$2" version="$3" examples="$4" flags="${5:-}"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tolvane-install.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null
expect="tolvane $version"
check() {  # check PROGRAM: runs it and compares its output with the expected line
    local out
    out="$("$@")"
    if [ "$out" != "$expect" ]; then
        echo "$1 printed '$out', expected '$expect'" >&2
        exit 1
    fi
}

# The notices of third-party material go with the library.
notice="$(find "$prefix/share/doc" -name NOTICE 2>/dev/null | head -n 1)"
[ -n "$notice" ] && grep -q "MediaPipe" "$notice" ||
    { echo "NOTICE with the face mesh's credit is not installed" >&2; exit 1; }

# CMake package.
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S "$consumer" -B "$scratch/cmake" "${generator[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$scratch/cmake" >/dev/null
check "$scratch/cmake/consumer"

# pkg-config.
pcfile="$(find "$prefix" -name tolvane.pc)"
export PKG_CONFIG_PATH="$(dirname "$pcfile")"
libdir="$(pkg-config --variable=libdir tolvane)"
read -r -a cflags <<<"$(pkg-config --cflags tolvane)"
read -r -a libs <<<"$(pkg-config --libs tolvane)"
read -r -a extra <<<"$flags"
"${CXX:-c++}" -std=c++17 "${extra[@]}" "$consumer/main.cpp" "${cflags[@]}" "${libs[@]}" -Wl,-rpath,"$libdir" \
    -o "$scratch/pkgconfig-consumer"
check "$scratch/pkgconfig-consumer"

# Each public header stands alone.
for header in "$prefix"/include/tolvane/*.h; do
    echo "#include <tolvane/$(basename "$header")>" |
        "${CXX:-c++}" -std=c++17 -fsyntax-only -Wall -Wextra -Werror -x c++ - "${cflags[@]}" ||
        { echo "$(basename "$header") does not compile on its own" >&2; exit 1; }
done
# The application example.
cmake -S "$examples/api" -B "$scratch/api" "${generator[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$scratch/api" >/dev/null
# A 256 x 64 red picture for the 128 x 96 photo: fitted, it is 128 x 32 about the photo's centre,
# which is at (160, 90) from 1 s on.
ffmpeg -v error -f lavfi -i color=c=red:s=256x64 -frames:v 1 "$scratch/wide.png"
"$scratch/api/export-photo" "$examples/ze2-basic" "$scratch/wide.png" \
    "$scratch/api.mp4" >"$scratch/api.log" ||
    { cat "$scratch/api.log" >&2; echo "the application example failed" >&2; exit 1; }
grep -qx "wrote $scratch/api.mp4" "$scratch/api.log" ||
    { cat "$scratch/api.log" >&2; echo "the application example wrote no file" >&2; exit 1; }
[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 \
    "$scratch/api.mp4")" = h264 ] || { echo "the example's file holds no H.264 video" >&2; exit 1; }
pixel() {  # pixel X Y: "R G B" of the example's frame at 1.5 s
    ffmpeg -v error -ss 1.5 -i "$scratch/api.mp4" -frames:v 1 -vf "format=rgb24,crop=1:1:$1:$2" \
        -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | xargs
}
read -r r g b <<<"$(pixel 160 90)"
[ "$r" -gt 200 ] && [ "$g" -lt 60 ] ||
    { echo "the example's photo is not at the photo's centre: $r $g $b" >&2; exit 1; }
read -r r g b <<<"$(pixel 160 60)"
[ "$b" -gt 150 ] && [ "$r" -lt 100 ] ||
    { echo "the example's photo is not fitted into its box: $r $g $b at (160, 60)" >&2; exit 1; }
if "$scratch/api/export-photo" "$examples/ze2-basic" "$scratch/absent.png" \
    "$scratch/absent.mp4" >"$scratch/absent.log" 2>&1; then
    echo "the application example exported without its photo" >&2
    exit 1
fi
grep -q "absent.png" "$scratch/absent.log" && [ ! -e "$scratch/absent.mp4" ] ||
    { cat "$scratch/absent.log" >&2; echo "the example did not name the photo it missed" >&2
      exit 1; }
echo "installed Tolvane $version builds with CMake and pkg-config; the application example runs"
