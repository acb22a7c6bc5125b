quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/prompts/device_file_dialog_test.cpp)
