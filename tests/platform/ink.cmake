quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/ink/editor_test.cpp)
# What the editor shows, read again on screens of device pixel ratio 1.5 and 2.
quillery_add_scaled_test(editor_test)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/ink/stroke_layer_test.cpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/ink/stroke_render_test.cpp)
quillery_add_test(${CMAKE_CURRENT_LIST_DIR}/ink/wrap_width_test.cpp)
