# libFuzzer harnesses over the binary property stream (loading with typed reads, and the
# load-save-load round trip) and over collection images (clang only; scripts/fuzz.sh builds
# and runs them).
option(TQ_FUZZ "Build the libFuzzer harnesses (needs clang)" OFF)
if(TQ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TQ_FUZZ=ON needs clang (CXX=clang++)")
  endif()
  foreach(_harness properties_stream properties_roundtrip property_collection)
    add_executable(tq_core_fuzz_${_harness} ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/${_harness}_fuzz.cpp)
    target_compile_options(tq_core_fuzz_${_harness} PRIVATE -fsanitize=fuzzer)
    target_link_options(tq_core_fuzz_${_harness} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(tq_core_fuzz_${_harness} PRIVATE tq_orvantis_core)
  endforeach()
endif()
