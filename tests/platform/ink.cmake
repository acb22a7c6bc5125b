quillery_add_test(ink_codec_test ${CMAKE_CURRENT_SOURCE_DIR}/ink/codec_test.cpp)
