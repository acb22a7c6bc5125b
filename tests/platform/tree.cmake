quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/tree/tree_control_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree/RecordingTreeHandler.hpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/tree/tree_control_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree/RecordingTreeHandler.hpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/tree/tree_control_picture_test.cpp)
# The same pictures at twice the density.
add_test(NAME tree_control_picture_dense_test COMMAND tree_control_picture_test)
set_tests_properties(tree_control_picture_dense_test PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2" TIMEOUT 300)
