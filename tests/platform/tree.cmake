quillery_add_test(tst_platform_tree_control
  ${CMAKE_CURRENT_LIST_DIR}/tree/TreeControlTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree/RecordingTreeHandler.hpp)
quillery_add_test(tst_platform_tree_input
  ${CMAKE_CURRENT_LIST_DIR}/tree/TreeControlInputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree/RecordingTreeHandler.hpp)
quillery_add_test(tst_platform_tree_pictures
  ${CMAKE_CURRENT_LIST_DIR}/tree/TreeControlPictureTest.cpp)
add_test(NAME tst_platform_tree_pictures_dense COMMAND tst_platform_tree_pictures)
set_tests_properties(tst_platform_tree_pictures_dense PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2" TIMEOUT 300)
