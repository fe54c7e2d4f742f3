# Writer program of the IPC ring process test.
if(TQ_BUILD_TESTS)
  add_executable(tq_core_ring_ipc_probe ${CMAKE_CURRENT_LIST_DIR}/programs/core_ring_ipc_probe.cpp)
  target_link_libraries(tq_core_ring_ipc_probe PRIVATE tq_orvantis_core)
  add_dependencies(tq_orvantis_core_tests tq_core_ring_ipc_probe)
endif()
