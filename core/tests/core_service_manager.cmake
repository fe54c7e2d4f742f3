# A plug-in-like module built apart from the core, which looks services up through its own
# copy of the lookup template (one registry per process), and a small program that uses the
# services and exits (process start-up and exit behaviour).
if(TQ_BUILD_TESTS)
  add_library(tq_core_service_probe_module MODULE ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/core_service_probe_module.cpp)
  target_link_libraries(tq_core_service_probe_module PRIVATE tq_orvantis_core)
  set_target_properties(tq_core_service_probe_module PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/test)

  add_executable(tq_core_services_probe ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/core_services_probe_main.cpp)
  target_link_libraries(tq_core_services_probe PRIVATE tq_orvantis_core Threads::Threads)

  add_dependencies(tq_orvantis_core_tests tq_core_service_probe_module tq_core_services_probe)
endif()
