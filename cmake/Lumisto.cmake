# The kinds of target in this project. Each takes every .cpp file in and below its folder, except
# those in sub-folders that have a CMakeLists.txt of their own.

# The C headers, and the root from which everything else is included.
add_library(lumisto_headers INTERFACE)
target_include_directories(lumisto_headers INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)

function(lumisto_sources out)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
    file(GLOB_RECURSE nested RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} */CMakeLists.txt)
    foreach(list_file IN LISTS nested)
        cmake_path(GET list_file PARENT_PATH folder)
        if(folder)
            list(FILTER sources EXCLUDE REGEX "^${folder}/")
        endif()
    endforeach()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Adds every folder below `root` that has a CMakeLists.txt, apart from its support library.
function(lumisto_add_tree root)
    file(GLOB_RECURSE list_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${root}/*/CMakeLists.txt)
    list(FILTER list_files EXCLUDE REGEX "^${root}/support/")
    foreach(list_file IN LISTS list_files)
        cmake_path(GET list_file PARENT_PATH folder)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# lumisto_component(<name> [DEPENDS <component>...] [PRIVATE <third-party library>...])
function(lumisto_component name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "DEPENDS;PRIVATE")
    lumisto_sources(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC lumisto_headers ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE})
endfunction()

# A program in <build>/<folder>. The maker's folder is linked in beside it, so that the statically
# linked player finds its plug-ins.
function(lumisto_program name folder)
    lumisto_sources(sources)
    add_executable(${name} ${sources})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${folder})
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/${folder})
    file(CREATE_LINK ../lib/${LUMISTO_MAKER_FOLDER} ${PROJECT_BINARY_DIR}/${folder}/${LUMISTO_MAKER_FOLDER}
         SYMBOLIC)
endfunction()

# lumisto_test(<name> [THREADS] DEPENDS <library>... [ALONE <test>...]) makes <build>/tests/<name>_tests.
# THREADS marks tests that start threads, themselves or in a player that they run; CI runs those under
# ThreadSanitizer too. In the plain build, a program that starts a thread without the mark fails.
# ALONE names the tests, as Suite.Test, that measure against the wall clock what a real-time player does:
# CTest runs each of them with no other test beside it, so that the hundreds of others cannot starve it,
# and labels them "realtime": under ThreadSanitizer, whose slowdown they would measure, they do not run.
function(lumisto_test name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "THREADS" "" "DEPENDS;ALONE")
    lumisto_program(${name}_tests tests)
    target_link_libraries(${name}_tests PRIVATE test_main ${ARG_DEPENDS})
    target_compile_options(${name}_tests PRIVATE -O1)
    set(label serial)
    if(ARG_THREADS)
        set(label threads)
        add_dependencies(thread_tests ${name}_tests)
    endif()
    set(properties LABELS ${label} TIMEOUT 240 ENVIRONMENT LUMISTO_TEST_LABEL=${label})
    set(alone_properties LABELS realtime TIMEOUT 240 ENVIRONMENT LUMISTO_TEST_LABEL=${label})
    set(others "")
    if(ARG_ALONE)
        list(JOIN ARG_ALONE ":" alone)
        set(others TEST_FILTER -${alone})
        gtest_discover_tests(${name}_tests TEST_PREFIX ${name}. DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                             TEST_FILTER ${alone} PROPERTIES ${alone_properties} RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name}_tests TEST_PREFIX ${name}. DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES ${others}
                         PROPERTIES ${properties})
endfunction()
add_custom_target(thread_tests)

# lumisto_fuzzer(<name> DEPENDS <library>...) makes <build>/fuzz/<name>_fuzzer. Without libFuzzer the
# program only replays files, which is how CTest runs it over the folder "corpus".
function(lumisto_fuzzer name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "DEPENDS")
    lumisto_program(${name}_fuzzer fuzz)
    target_sources(${name}_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/support/Initialize.cpp)
    target_link_libraries(${name}_fuzzer PRIVATE test_support ${ARG_DEPENDS})
    if(LUMISTO_FUZZERS)
        target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    else()
        target_sources(${name}_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/support/Replay.cpp)
        add_test(NAME fuzz.${name} COMMAND ${name}_fuzzer ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
        set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 240)
    endif()
endfunction()

# lumisto_benchmark(<name> DEPENDS <library>...) makes <build>/bench/<name>_bench.
function(lumisto_benchmark name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "DEPENDS")
    lumisto_program(${name}_bench bench)
    target_link_libraries(${name}_bench PRIVATE bench_support ${ARG_DEPENDS})
    add_dependencies(benchmarks ${name}_bench)
endfunction()
add_custom_target(benchmarks)
