# Child program of the exchange-store and temporary-file tests (two processes, one folder).
if(TQ_BUILD_TESTS)
  add_executable(tq_core_exchange_probe ${CMAKE_CURRENT_LIST_DIR}/programs/core_exchange_probe.cpp)
  target_link_libraries(tq_core_exchange_probe PRIVATE tq_orvantis_core)
  add_dependencies(tq_orvantis_core_services_tests tq_core_exchange_probe)
  add_dependencies(tq_orvantis_core_tests tq_core_exchange_probe)
endif()
