# The registry service; its tests read the store's file directly, as a person would.
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/registry/registry_test.cpp)
target_link_libraries(registry_test PRIVATE SQLite::SQLite3)
