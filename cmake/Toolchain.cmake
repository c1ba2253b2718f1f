# Compiler and linker settings that hold for every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release)
endif()

# The build tree has the layout of an installed copy, so both run without any setting.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(LUMISTO_MAKER_FOLDER Quorvan)

# Pixel results and the tesselator's exact comparisons must not depend on fused multiply-add.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -ffp-contract=off
                    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
# The few thread-local variables live in the static TLS block, which a library loaded at run time may take
# while they stay this small: each use on the paths that make and free nodes is then a plain access rather
# than a call to __tls_get_addr, whose blocks the leak checker misreads.
add_compile_options(-ftls-model=initial-exec)
if(LUMISTO_WERROR)
    add_compile_options(-Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 reports overlapping copies inside std::string that cannot happen (GCC bug 105329).
    add_compile_options(-Wno-restrict)
endif()

if(LUMISTO_SANITIZERS)
    add_compile_options(-fsanitize=${LUMISTO_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer
                        -O1 -gline-tables-only)
    add_compile_definitions(LUMISTO_SANITIZED _GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${LUMISTO_SANITIZERS})
endif()
if(LUMISTO_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_program(CCACHE ccache)
if(CCACHE)
    # Relative paths in the cache keys let checkouts in different folders share their results.
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
                                    CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
