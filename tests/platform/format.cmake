quillery_add_test(format_codec_test ${CMAKE_CURRENT_SOURCE_DIR}/format/codec_test.cpp)
