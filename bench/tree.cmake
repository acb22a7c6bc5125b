quillery_add_bench(tree_bench quillery_core ${CMAKE_CURRENT_SOURCE_DIR}/tree/refresh_bench.cpp)
quillery_add_bench(tree_watch_bench quillery_core ${CMAKE_CURRENT_SOURCE_DIR}/tree/watch_bench.cpp)
