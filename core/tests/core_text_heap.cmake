# Child program of the stream-console tests: the log console's file is opened once per
# process, so its scenarios run in fresh processes.
if(TQ_BUILD_TESTS)
  add_executable(tq_core_text_heap_probe ${CMAKE_CURRENT_LIST_DIR}/programs/core_text_heap_probe.cpp)
  target_link_libraries(tq_core_text_heap_probe PRIVATE tq_orvantis_core Threads::Threads)
  add_dependencies(tq_orvantis_core_tests tq_core_text_heap_probe)
endif()
