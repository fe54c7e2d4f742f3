# One-call declarations for the project's targets.
#
# tq_add_library(<name> EXPORT_MACRO <MACRO> [LINKS <targets...>] [PRIVATE_LINKS <targets...>])
#   Shared library from <folder>/src/*.cpp with public headers in <folder>/include.
#   <MACRO> (e.g. TQCORE_API) marks the exported API; TQ_BUILDING_<MACRO> is defined while
#   the library itself is compiled.
# tq_add_plugin(<name> KIND <engines|iofilters|services|quiplugins|uiplugins> [SOURCES ...] [LINKS ...])
#   Loadable module named <name>.so under build/lib/plugins/<KIND>.
# tq_add_test(<name> [SOURCES ...] [LINKS ...] [TIMEOUT s] [ENV ...])
#   GoogleTest binary linked with the shared test main; each test gets a TIMEOUT.
# tq_add_bench(<name> [SOURCES ...] [LINKS ...])
#   Google Benchmark binary (built, never run by ctest).

function(tq_add_library name)
  cmake_parse_arguments(A "" "EXPORT_MACRO" "LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${name} SHARED ${_src})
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
  target_link_libraries(${name} PRIVATE ${A_LINKS})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/plugins/${A_KIND})
endfunction()

function(tq_add_test name)
  if(NOT TQ_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LINKS;ENV" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE tq_test_main ${A_LINKS})
  target_compile_definitions(${name} PRIVATE
    TQ_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/bin" TQ_TEST_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    TQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} SKIP_RETURN_CODE 77 ENVIRONMENT "${A_ENV}")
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
