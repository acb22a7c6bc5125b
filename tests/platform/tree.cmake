quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/tree/tree_control_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree/RecordingTreeHandler.hpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/tree/tree_control_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree/RecordingTreeHandler.hpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/tree/tree_control_picture_test.cpp)
# The same pictures at 1.5 and twice the density.
quillery_add_scaled_test(tree_control_picture_test)
