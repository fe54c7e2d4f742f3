# Child programs of the pixel tests: the type table printer and the arithmetic probe that the
# python3 oracle drives.
if(TQ_BUILD_TESTS)
  foreach(_p acc_pixel_table_probe acc_pixel_arith_probe acc_shape_probe)
    add_executable(tq_${_p} ${CMAKE_CURRENT_LIST_DIR}/programs/${_p}.cpp)
    target_link_libraries(tq_${_p} PRIVATE tq_orvantis_acc)
    add_dependencies(tq_orvantis_acc_tests tq_${_p})
    add_dependencies(tq_orvantis_acc_shape_tests tq_${_p})
  endforeach()
endif()
