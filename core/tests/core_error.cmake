# Child program of the error and abort tests: reports through the default abort handler.
if(TQ_BUILD_TESTS)
  add_executable(tq_core_error_probe ${CMAKE_CURRENT_LIST_DIR}/programs/core_error_probe.cpp)
  target_link_libraries(tq_core_error_probe PRIVATE tq_orvantis_core)
  add_dependencies(tq_orvantis_core_tests tq_core_error_probe)
endif()
