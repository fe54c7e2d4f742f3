# Fixture plug-ins of the engine loader tests, built apart from the real plug-in folders (a
# loader scanning build/lib/plugins must never find them). The tests copy them into a plug-in
# tree of their own; the scan benchmark makes its many copies from en_trivial.
if(TQ_BUILD_TESTS)
  foreach(_f IN ITEMS en_a en_b en_c en_bad io_c en_trivial)
    set(_target tq_acc_engine_fixture_${_f})
    add_library(${_target} MODULE ${CMAKE_CURRENT_LIST_DIR}/plugins/acc_engine_fixture_plugin.cpp)
    target_link_libraries(${_target} PRIVATE tq_orvantis_acc)
    target_compile_definitions(${_target} PRIVATE FIXTURE_NAME="${_f}")
    if(_f STREQUAL "en_bad")
      target_compile_definitions(${_target} PRIVATE FIXTURE_NO_TEARDOWN)
    elseif(_f STREQUAL "en_trivial")
      target_compile_definitions(${_target} PRIVATE FIXTURE_TRIVIAL)
    endif()
    set_target_properties(${_target} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME tq_orvantis_${_f}
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/testing/acc_engine_fixtures)
    add_dependencies(tq_orvantis_acc_loader_tests ${_target})
  endforeach()
endif()
