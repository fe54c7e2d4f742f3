# Helper program of the load test: loads and unloads the kit in a fresh process.
if(TARGET tq_orvantis_qui_tests)
  add_executable(tq_qui_unload_probe ${CMAKE_CURRENT_LIST_DIR}/programs/qui_unload_probe.cpp)
  target_link_libraries(tq_qui_unload_probe PRIVATE tq_orvantis_core ${CMAKE_DL_LIBS})
  add_dependencies(tq_orvantis_qui_tests tq_qui_unload_probe tq_orvantis_qui)
endif()
