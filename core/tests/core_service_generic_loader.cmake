# Fixture plug-ins of the generic loader tests, built apart from the real plug-in folders (a
# loader scanning build/lib/plugins must never find them): two complete modules and one
# without a teardown entry. The tests copy them into a folder of their own.
if(TQ_BUILD_TESTS)
  foreach(_f IN ITEMS a b bad)
    set(_target tq_loader_fixture_${_f})
    add_library(${_target} MODULE ${CMAKE_CURRENT_LIST_DIR}/plugins/core_loader_fixture_plugin.cpp)
    target_compile_definitions(${_target} PRIVATE FIXTURE_NAME="${_f}")
    if(_f STREQUAL "bad")
      target_compile_definitions(${_target} PRIVATE FIXTURE_NO_TEARDOWN)
    endif()
    set_target_properties(${_target} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME tq_orvantis_en_${_f}
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/testing/loader_fixtures)
    add_dependencies(tq_orvantis_core_services_tests ${_target})
  endforeach()
endif()
