# Shared build settings: one INTERFACE target carries the warning flags for our own code, and a
# helper declares one GoogleTest executable per library.

option(VORNTERM_WERROR "Treat warnings in VornTerm's own code as errors" ON)

add_library(vornterm_warnings INTERFACE)
target_compile_options(vornterm_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough -Wno-missing-field-initializers
    $<$<BOOL:${VORNTERM_WERROR}>:-Werror>)
# GCC 12 and 13 report `"literal" + std::string&&` inside libstdc++ as an overlapping memcpy
# once -O3 inlines it (GCC bug 105651), so Release builds would fail on correct code. Other
# build types keep the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
    target_compile_options(vornterm_warnings INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()

# vornterm_add_tests(<name> SOURCES ... LIBS ...)
# Builds one test executable and registers each of its GoogleTest cases with CTest.
function(vornterm_add_tests name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main
                                          vornterm_warnings)
    target_compile_definitions(${name} PRIVATE
        VORNTERM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VORNTERM_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         ${ARG_PROPERTIES})
endfunction()
