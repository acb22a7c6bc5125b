quillery_add_bench(snapshot_bench quillery_core ${CMAKE_CURRENT_SOURCE_DIR}/notepane/snapshot_bench.cpp)
