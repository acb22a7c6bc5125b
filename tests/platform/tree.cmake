quillery_add_test(tst_platform_tree_control
  ${CMAKE_CURRENT_LIST_DIR}/tree/TreeControlTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree/RecordingTreeHandler.hpp)
