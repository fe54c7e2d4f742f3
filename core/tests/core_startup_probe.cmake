# Child program of the start-up and teardown tests, linked only to the core.
if(TQ_BUILD_TESTS)
  add_executable(tq_core_startup_probe ${CMAKE_CURRENT_LIST_DIR}/programs/core_startup_probe.cpp)
  target_link_libraries(tq_core_startup_probe PRIVATE tq_orvantis_core Threads::Threads)
  add_dependencies(tq_orvantis_core_tests tq_core_startup_probe)
endif()
