# Child program of the resource tests: idle wake-ups and the peak memory of a text load.
if(TQ_BUILD_TESTS)
  add_executable(tq_core_resource_probe ${CMAKE_CURRENT_LIST_DIR}/programs/core_resource_probe.cpp)
  target_link_libraries(tq_core_resource_probe PRIVATE tq_orvantis_core)
  add_dependencies(tq_orvantis_core_tests tq_core_resource_probe)
endif()
