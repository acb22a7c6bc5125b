# The registry service; its tests read the store's file directly, as a person would.
quillery_add_test(tst_registry registry/tst_registry.cpp)
target_link_libraries(tst_registry PRIVATE SQLite::SQLite3)
