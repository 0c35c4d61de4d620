# libtolvane: one shared library built straight from the object files of every subsystem folder.
# Never route these sources through a static archive: registrars that only announce themselves
# from static initialisers (effects, layer styles, arbitrary property types) would be dropped by
# the linker. New folders are picked up by the glob below.
include(GNUInstallDirs)
set(TOLVANE_SOURCE_DIRS Render Audio Camera RenderPlatforms/Linux)
set(TOLVANE_SOURCES)
foreach(dir ${TOLVANE_SOURCE_DIRS})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  list(APPEND TOLVANE_SOURCES ${_src})
endforeach()
# The exporter's per-pixel loops (background under the picture, RGB to YUV) are written for loop
# vectorisation, which -O2 applies only to the simplest loops.
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/RenderPlatforms/Linux/Services/Export/BackgroundUnderlay.cpp
  ${CMAKE_SOURCE_DIR}/RenderPlatforms/Linux/Services/Export/FrameFinish.cpp
  ${CMAKE_SOURCE_DIR}/RenderPlatforms/Linux/Services/Media/Yuv420Converter.cpp
  PROPERTIES COMPILE_OPTIONS -O3)

# GLSL kept in sibling .glsl files is compiled into the library as string constants.
file(GLOB_RECURSE TOLVANE_GLSL CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Render/*.glsl)
# So are the JSON data files kept beside the effects (the collage layout catalogue).
file(GLOB_RECURSE _embedded_json CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Render/Effects/*.json)
list(APPEND TOLVANE_GLSL ${_embedded_json})
set(_glsl_out_dir ${CMAKE_BINARY_DIR}/generated/glsl)
set(_glsl_cpps)
# Each file becomes a generated source made by the script, named after the file's path.
function(tolvane_embed script)
  foreach(file ${ARGN})
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${file})
    string(MAKE_C_IDENTIFIER ${_rel} _id)
    set(_out ${_glsl_out_dir}/${_id}.cpp)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${_out} -DNAME=${_id} -P ${script}
      DEPENDS ${file} ${script} VERBATIM)
    list(APPEND _glsl_cpps ${_out})
  endforeach()
  set(_glsl_cpps ${_glsl_cpps} PARENT_SCOPE)
endfunction()
tolvane_embed(${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake ${TOLVANE_GLSL})

# Index tables kept as text beside the effects (the face mesh's edges) become arrays of 32-bit
# unsigned integers.
file(GLOB_RECURSE _index_tables CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Render/Effects/*.txt)
tolvane_embed(${CMAKE_SOURCE_DIR}/cmake/EmbedIndexPairs.cmake ${_index_tables})

# The version header of the public interface, made from the project version.
set(TOLVANE_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated/include)
configure_file(${CMAKE_SOURCE_DIR}/cmake/TLVersion.h.in
  ${TOLVANE_GENERATED_INCLUDE_DIR}/tolvane/TLVersion.h @ONLY)

# Include paths, definitions and third-party libraries every user of the engine inside this
# build needs (the engine, its tests and benchmarks). Installed users see only the public headers.
add_library(tolvane_deps INTERFACE)
target_include_directories(tolvane_deps INTERFACE
  ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include ${TOLVANE_GENERATED_INCLUDE_DIR}
  ${RAPIDJSON_INCLUDE_DIR} ${EASYLOGGING_INCLUDE_DIR} ${TLAVDEVICE_INCLUDE_DIRS}
  ${TLRUNTIME_INCLUDE_DIRS})
target_compile_definitions(tolvane_deps INTERFACE
  ELPP_THREAD_SAFE ELPP_NO_DEFAULT_LOG_FILE ELPP_NO_CHECK_MACROS
)
target_compile_options(tolvane_deps INTERFACE ${TLRUNTIME_CFLAGS_OTHER})
# RapidJSON's settings for every translation unit that includes it. It asserts on misuse (GetInt
# on a string, say); templates are downloaded content and readers type-check every member, so a
# slip must never abort the process: the assertion is compiled to one that does not evaluate its
# argument. std::string arguments are taken.
target_compile_definitions(tolvane_deps INTERFACE
  "RAPIDJSON_ASSERT=(void)sizeof" RAPIDJSON_HAS_STDSTRING=1)
target_link_libraries(tolvane_deps INTERFACE
  PkgConfig::TLDEPS OpenSSL::Crypto ${GIF_LIBRARY} ${SONIC_LIBRARY} Threads::Threads ${CMAKE_DL_LIBS})
# Clipper 6.4.2 is built from its own source, kept in ThirdParty/clipper/ with a step counter
# added to its loops (the counted work of a union; see the top of clipper.cpp).
set(TOLVANE_CLIPPER_SOURCE ${CMAKE_SOURCE_DIR}/ThirdParty/clipper/clipper.cpp)
add_library(tolvane_objects OBJECT ${TOLVANE_SOURCES} ${_glsl_cpps}
  /usr/include/easylogging++.cc ${TOLVANE_CLIPPER_SOURCE})
target_link_libraries(tolvane_objects PUBLIC tolvane_deps)
target_compile_options(tolvane_objects PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>)
# Nothing replaces the library's own functions at load time: calls inside the library bind to
# them directly (no call table) and the compiler may inline them within a file, as hot helpers
# (keyframe curves, value mixing) need.
target_compile_options(tolvane_objects PRIVATE -fno-semantic-interposition)
# The logging library's and Clipper's own sources are third-party code: build them quietly.
set_source_files_properties(/usr/include/easylogging++.cc ${TOLVANE_CLIPPER_SOURCE}
  PROPERTIES COMPILE_OPTIONS "-w")

add_library(tolvane SHARED $<TARGET_OBJECTS:tolvane_objects>)
add_library(Tolvane::tolvane ALIAS tolvane)
# Every function the library calls must come from a library it links: a call straight into a
# library opened at run time (FFmpeg, SDL2) fails the link instead of the program's start. Sanitizer and
# fuzzing builds leave their runtimes' functions to the program, so they skip the check.
set(TOLVANE_LINK_CHECK -Wl,--no-undefined)
if(_san OR TOLVANE_FUZZ)
  set(TOLVANE_LINK_CHECK)
endif()
target_link_options(tolvane PRIVATE -Wl,-Bsymbolic-functions ${TOLVANE_LINK_CHECK})
target_link_libraries(tolvane PUBLIC $<BUILD_INTERFACE:tolvane_deps>)
target_include_directories(tolvane INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# Only the public interface leaves the library (cmake/PublicSymbols.map): the engine's own
# functions are bound inside it and never reached by a program.
target_link_options(tolvane PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/PublicSymbols.map)
set_target_properties(tolvane PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/PublicSymbols.map)
# Before 1.0 every minor release may change the binary interface, so the SONAME carries both.
set_target_properties(tolvane PROPERTIES OUTPUT_NAME tolvane
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

# The same object files linked a second time into a library that exports everything, for the
# programs of this build that reach the engine's internals (tests, benchmarks, fuzzers). Nothing
# is compiled twice; it is never installed.
add_library(tolvane_internal SHARED $<TARGET_OBJECTS:tolvane_objects>)
target_link_options(tolvane_internal PRIVATE -Wl,-Bsymbolic-functions ${TOLVANE_LINK_CHECK})
target_link_libraries(tolvane_internal PUBLIC tolvane_deps)

# What a program outside the engine sees: the public headers and the library, none of the
# engine's own headers or dependencies (the host builds against this, as installed programs do).
add_library(tolvane_public INTERFACE)
target_include_directories(tolvane_public INTERFACE
  ${CMAKE_SOURCE_DIR}/include ${TOLVANE_GENERATED_INCLUDE_DIR})
target_link_libraries(tolvane_public INTERFACE $<LINK_ONLY:tolvane>)
