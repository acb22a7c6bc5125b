quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/ink/editor_test.cpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/ink/stroke_layer_test.cpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/ink/stroke_render_test.cpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/ink/wrap_width_test.cpp)
