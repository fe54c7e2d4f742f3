# One-call declarations for the project's targets.
#
# tq_add_library(<name> EXPORT_MACRO <MACRO> [LINKS <targets...>] [PRIVATE_LINKS <targets...>])
#   Shared library from <folder>/src/*.cpp with public headers in <folder>/include.
#   <MACRO> (e.g. TQCORE_API) marks the exported API; TQ_BUILDING_<MACRO> is defined while
#   the library itself is compiled.
# tq_add_plugin(<name> KIND <engines|iofilters|services|quiplugins|uiplugins> [SOURCES ...] [LINKS ...])
#   Loadable module named <name>.so under build/lib/plugins/<KIND>.
# tq_add_test(<name> [SOURCES ...] [LINKS ...] [TIMEOUT s] [ENV ...] [SPLIT <part> <regex> ...])
#   GoogleTest binary linked with the shared test main; each test gets a TIMEOUT. Test code is
#   compiled with TQ_TEST_FLAGS and the shared precompiled test header. SPLIT moves the sources
#   whose file name matches <regex> (first match wins) into their own binary
#   <name minus "_tests">_<part>_tests, so binaries link and run in parallel; the rest stay in <name>.
# tq_apply_test_flags_to_test_folders()
#   Called once at the end of the top-level CMakeLists: gives every target whose sources all lie
#   in a tests/ or testing/ folder (helper programs, test plug-ins) the test profile.
# tq_add_bench(<name> [SOURCES ...] [LINKS ...])
#   Google Benchmark binary (built, never run by ctest).

# Standard headers that nearly every library source includes, precompiled once and reused by
# every library and plug-in: their sources are compiled with the same options. Only standard headers: a project header in it would hide a
# missing include and rebuild everything on each change.
set(TQ_LIBRARY_PCH_HEADERS <algorithm> <atomic> <charconv> <chrono> <cmath> <cstdint> <cstdio>
  <cstring> <functional> <map> <memory> <mutex> <string> <thread> <tuple> <type_traits>
  <unordered_map> <utility> <vector>)

function(tq_library_pch target)
  if(NOT TQ_LIBRARY_PCH)
    return()
  endif()
  # The owner defines no macro of its own (GCC refuses a header made with a -D that the user
  # lacks) and compiles position-independent code like every library.
  if(NOT TARGET tq_library_pch)
    set(_anchor ${CMAKE_BINARY_DIR}/tq_library_pch_anchor.cpp)
    file(WRITE ${_anchor} "// Anchor of the libraries' precompiled standard headers.\n")
    add_library(tq_library_pch OBJECT ${_anchor})
    target_precompile_headers(tq_library_pch PRIVATE ${TQ_LIBRARY_PCH_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM tq_library_pch)
endfunction()

function(tq_add_library name)
  cmake_parse_arguments(A "" "EXPORT_MACRO" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${name} SHARED ${_src})
  tq_library_pch(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_compile_definitions(${name} PRIVATE TQ_BUILDING_${A_EXPORT_MACRO})
  target_link_libraries(${name} PUBLIC ${A_LINKS} PRIVATE ${A_PRIVATE_LINKS})
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

function(tq_add_plugin name)
  cmake_parse_arguments(A "" "KIND" "SOURCES;LINKS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  endif()
  add_library(${name} MODULE ${A_SOURCES})
  tq_library_pch(${name})
  target_link_libraries(${name} PRIVATE ${A_LINKS})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/plugins/${A_KIND})
endfunction()

# Test profile of one target: fast compile options, and the precompiled test header where the
# target includes GoogleTest.
function(tq_test_profile target)
  cmake_parse_arguments(A "PCH" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${TQ_TEST_FLAGS})
  if(A_PCH AND TQ_TEST_PCH)
    target_precompile_headers(${target} REUSE_FROM tq_test_pch)
  endif()
  set_property(TARGET ${target} PROPERTY TQ_TEST_PROFILE ON)
endfunction()

function(tq_add_test_binary name sources)
  cmake_parse_arguments(A "" "TIMEOUT" "LINKS;ENV" ${ARGN})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE tq_test_main ${A_LINKS})
  target_compile_definitions(${name} PRIVATE
    TQ_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/bin" TQ_TEST_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    TQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  tq_test_profile(${name} PCH)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} SKIP_RETURN_CODE 77 ENVIRONMENT "${A_ENV}")
endfunction()

function(tq_add_test name)
  if(NOT TQ_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LINKS;ENV;SPLIT" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  string(REGEX REPLACE "_tests$" "" _stem ${name})
  set(_rest ${A_SOURCES})
  while(A_SPLIT)
    list(POP_FRONT A_SPLIT _part _regex)
    set(_mine "")
    foreach(_s IN LISTS _rest)
      get_filename_component(_file ${_s} NAME)
      if(_file MATCHES "${_regex}")
        list(APPEND _mine ${_s})
      endif()
    endforeach()
    if(_mine)
      list(REMOVE_ITEM _rest ${_mine})
      tq_add_test_binary(${_stem}_${_part}_tests "${_mine}" TIMEOUT ${A_TIMEOUT} LINKS ${A_LINKS} ENV ${A_ENV})
    endif()
  endwhile()
  if(NOT _rest)
    message(FATAL_ERROR "${name}: every source went to a SPLIT part; keep at least one in the main binary")
  endif()
  tq_add_test_binary(${name} "${_rest}" TIMEOUT ${A_TIMEOUT} LINKS ${A_LINKS} ENV ${A_ENV})
endfunction()

function(tq_apply_test_flags_to_test_folders)
  if(NOT TQ_BUILD_TESTS)
    return()
  endif()
  set(_dirs ${CMAKE_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_sub DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_sub})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
      get_target_property(_done ${_t} TQ_TEST_PROFILE)
      get_target_property(_type ${_t} TYPE)
      if(_done OR NOT _type MATCHES "EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY")
        continue()
      endif()
      get_target_property(_srcs ${_t} SOURCES)
      set(_all_test ON)
      foreach(_s IN LISTS _srcs)
        get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${_dir})
        if(NOT _abs MATCHES "/(tests|testing)/")
          set(_all_test OFF)
        endif()
      endforeach()
      if(_all_test)
        tq_test_profile(${_t})
      endif()
    endforeach()
  endwhile()
endfunction()

function(tq_add_bench name)
  if(NOT TQ_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark_main ${A_LINKS})
endfunction()
