# The event table as the model lists it; tests of the run layer give it to a model of their own.
add_library(keepsake_event_table STATIC ${CMAKE_CURRENT_LIST_DIR}/event_table.cpp)
target_link_libraries(keepsake_event_table PUBLIC keepsake_api keepsake_host)
target_include_directories(keepsake_event_table PUBLIC ${PROJECT_SOURCE_DIR})

# The library that the host loads: the control procedure, the model and the entries, as a
# static library for programs that link the control in, and as the module KEEPSAKE.VBX.
# Both are made of the same objects.
add_library(keepsake_control_objects OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/procedure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entries.cpp)
target_link_libraries(keepsake_control_objects PUBLIC
  keepsake_event_table keepsake_run keepsake_backup keepsake_restore keepsake_resources
  keepsake_host keepsake_platform)

add_library(keepsake_control STATIC)
target_link_libraries(keepsake_control PUBLIC keepsake_control_objects)

# Only the entries, the procedure and the resource table leave the module, so that its
# own references never bind to another copy of the control in the loading program.
set(keepsake_exports ${CMAKE_CURRENT_BINARY_DIR}/keepsake_exports.map)
string(CONCAT keepsake_export_text "{\n  global:\n"
  "    LibMain; WEP; VBGETMODELINFO; VBINITCC; VBTERMCC; KEEPSAKECTLPROC; ModuleResources;\n"
  "  local: *;\n};\n")
file(CONFIGURE OUTPUT ${keepsake_exports} CONTENT "${keepsake_export_text}" @ONLY)
add_library(keepsake_vbx MODULE)
set_target_properties(keepsake_vbx PROPERTIES
  OUTPUT_NAME KEEPSAKE PREFIX "" SUFFIX ".VBX" LINK_DEPENDS ${keepsake_exports})
target_link_libraries(keepsake_vbx PRIVATE keepsake_control_objects
  -Wl,--version-script=${keepsake_exports})
