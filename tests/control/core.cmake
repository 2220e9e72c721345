# Tests of the control's shared helpers, on the host and platform stand-ins.
add_library(keepsake_core_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/core_fixture.cpp)
target_link_libraries(keepsake_core_fixture PUBLIC
  keepsake_run keepsake_event_table keepsake_resources keepsake_host keepsake_platform GTest::gtest)

foreach(name paths dates drives file_list events instance resources)
  keepsake_test(${name}_test LABEL control
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp
    LIBS keepsake_core_fixture)
endforeach()
