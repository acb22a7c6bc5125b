quillery_add_bench(export_bench quillery_services ${CMAKE_CURRENT_SOURCE_DIR}/export/export_bench.cpp)
target_compile_definitions(export_bench PRIVATE QUILLERY_PROGRAM="$<TARGET_FILE:quillery>")
add_dependencies(export_bench quillery)
