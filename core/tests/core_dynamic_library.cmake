# Loadable module exporting two functions, loaded by the dynamic-library tests.
if(TARGET tq_orvantis_core_tests)
  add_library(tq_dynlib_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/probe/core_dynamic_library_probe.cpp)
  set_target_properties(tq_dynlib_probe PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/testing)
  add_dependencies(tq_orvantis_core_tests tq_dynlib_probe)
endif()
