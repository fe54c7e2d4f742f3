# Stand-in render server of the workspace's process test (started through the real link).
if(TARGET tq_orvantis_qui_tests)
  add_executable(tq_qui_render_server_stub ${CMAKE_CURRENT_LIST_DIR}/programs/qui_render_server_stub.cpp)
  target_link_libraries(tq_qui_render_server_stub PRIVATE tq_orvantis_shm tq_orvantis_core)
  add_dependencies(tq_orvantis_qui_tests tq_qui_render_server_stub)
endif()
