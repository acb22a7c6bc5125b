quillery_add_bench(search_bench quillery_core ${CMAKE_CURRENT_SOURCE_DIR}/search/search_bench.cpp)
