# Child programs of the pixel tests: the type table printer and the arithmetic probe that the
# python3 oracle drives; the band-stack memory probe.
if(TQ_BUILD_TESTS)
  foreach(_p acc_pixel_table_probe acc_pixel_arith_probe acc_shape_probe)
    add_executable(tq_${_p} ${CMAKE_CURRENT_LIST_DIR}/programs/${_p}.cpp)
    target_link_libraries(tq_${_p} PRIVATE tq_orvantis_acc)
    add_dependencies(tq_orvantis_acc_tests tq_${_p})
    add_dependencies(tq_orvantis_acc_shape_tests tq_${_p})
  endforeach()
  # The band-stack memory probe.
  add_executable(tq_acc_image3d_probe ${CMAKE_CURRENT_LIST_DIR}/programs/acc_image3d_probe.cpp)
  target_link_libraries(tq_acc_image3d_probe PRIVATE tq_orvantis_acc)
  add_dependencies(tq_orvantis_acc_image3d_tests tq_acc_image3d_probe)
endif()
# The script runner the keyword tests drive: tq_script_run FILE.
if(TQ_BUILD_TESTS)
  add_executable(tq_script_run ${CMAKE_CURRENT_LIST_DIR}/programs/acc_script_run.cpp)
  target_link_libraries(tq_script_run PRIVATE tq_orvantis_acc)
  add_dependencies(tq_orvantis_acc_loader_tests tq_script_run)
endif()
# The script-runner tests take real reader plug-ins from the build's plug-in tree (skipped when
# a plug-in is not built).
if(TARGET tq_orvantis_acc_loader_tests)
  target_compile_definitions(tq_orvantis_acc_loader_tests PRIVATE TQ_BUILD_PLUGIN_ROOT="${CMAKE_BINARY_DIR}/lib/plugins")
endif()
