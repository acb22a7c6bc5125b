quillery_add_test(ink_editor_test ${CMAKE_CURRENT_SOURCE_DIR}/ink/editor_test.cpp)
quillery_add_test(ink_stroke_layer_test ${CMAKE_CURRENT_SOURCE_DIR}/ink/stroke_layer_test.cpp)
