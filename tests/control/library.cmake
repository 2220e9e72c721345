# Tests of the whole control through the host's application side.
foreach(test procedure model scenario)
  keepsake_test(control_${test}_test LABEL control
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}_test.cpp LIBS keepsake_rig)
endforeach()
