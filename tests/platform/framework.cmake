quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/framework/framework_test.cpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/framework/single_instance_test.cpp)
