# Stream-in of ink notes. libFuzzer needs clang.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The note format is what is fuzzed: give it coverage and the sanitizers too.
  target_compile_options(quillery_services PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(quillery_services INTERFACE -fsanitize=address,undefined)

  add_executable(ink_note_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/ink/note_fuzz.cpp)
  target_compile_options(ink_note_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(ink_note_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(ink_note_fuzz PRIVATE quillery_services)

  # The seeds are written by a small program into the build folder, so the fuzzer's corpus
  # (which it adds to) never lives in the source tree.
  add_executable(ink_note_seeds ${CMAKE_CURRENT_SOURCE_DIR}/ink/make_seeds.cpp)
  target_link_libraries(ink_note_seeds PRIVATE quillery_services)

  # Notes the reader accepts, opened in the editor: the layout is what is timed here.
  add_executable(ink_editor_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/ink/editor_fuzz.cpp)
  target_compile_options(ink_editor_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(ink_editor_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(ink_editor_fuzz PRIVATE quillery_widgets)

  add_dependencies(fuzz_targets ink_note_fuzz ink_editor_fuzz ink_note_seeds)
  set(ink_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/ink)
  set(editor_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/editor)
  # -timeout= makes an input that takes longer than that a failure, so a slow layout is
  # found as a hang is. The fonts' caches live to the end of the process: no leak check there.
  add_custom_target(fuzz_run_ink
    COMMAND ink_note_seeds ${ink_corpus}
    COMMAND ink_note_fuzz -max_total_time=40 -timeout=10 -dict=${CMAKE_CURRENT_SOURCE_DIR}/ink/note.dict ${ink_corpus}
    COMMAND ink_note_seeds ${editor_corpus}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:ink_editor_fuzz> -max_total_time=20 -timeout=10
            -dict=${CMAKE_CURRENT_SOURCE_DIR}/ink/note.dict ${editor_corpus}
    DEPENDS ink_note_fuzz ink_editor_fuzz ink_note_seeds
    USES_TERMINAL
    COMMENT "Fuzzing ink note stream-in for 40 seconds and the editor's opening for 20")
  add_dependencies(fuzz_run fuzz_run_ink)
else()
  message(STATUS "Ink note fuzzer skipped: libFuzzer needs clang")
endif()
