quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/storage/storage_test.cpp)
