quillery_add_bench(ink_stream_bench quillery_services ${CMAKE_CURRENT_SOURCE_DIR}/ink/stream_bench.cpp)
quillery_add_bench(ink_penmove_bench quillery_widgets ${CMAKE_CURRENT_SOURCE_DIR}/ink/penmove_bench.cpp)
