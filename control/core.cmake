# The control's shared helpers: instance record, file list, events and messages, paths,
# dates and drives.
add_library(keepsake_control_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drives.cpp)
target_include_directories(keepsake_control_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(keepsake_control_core PUBLIC
  keepsake_format keepsake_host keepsake_platform)
