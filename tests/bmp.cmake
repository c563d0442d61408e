# Windows bitmap decoder: in-memory fixtures, the BMP Suite corpus and a libFuzzer target.
sparkburn_test(bmpdecoder_test pictures)
sparkburn_test(bmpsuite_test pictures)

# The fuzz target as a plain program that replays files through it: every build compiles it, and
# the test pictures and the BMP Suite (outside the project; skipped where absent) go through it.
add_executable(fuzz_bmpdecoder_replay fuzz_bmpdecoder.cpp fuzzreplay.cpp)
target_link_libraries(fuzz_bmpdecoder_replay PRIVATE pictures)
add_test(NAME FuzzReplay.BmpDecoderTestData
  COMMAND fuzz_bmpdecoder_replay ${PROJECT_SOURCE_DIR}/tests/data)
add_test(NAME FuzzReplay.BmpDecoderBmpSuite
  COMMAND fuzz_bmpdecoder_replay --optional ${PROJECT_SOURCE_DIR}/../shared/bmpsuite)
set_tests_properties(FuzzReplay.BmpDecoderBmpSuite PROPERTIES SKIP_RETURN_CODE 77)

# libFuzzer proper (clang, SPARKBURN_FUZZ): the whole build carries the coverage instrumentation
# (see the top-level CMakeLists.txt); only this program links libFuzzer's main.
if(SPARKBURN_FUZZ)
  add_executable(fuzz_bmpdecoder fuzz_bmpdecoder.cpp)
  target_link_libraries(fuzz_bmpdecoder PRIVATE pictures)
  target_link_options(fuzz_bmpdecoder PRIVATE -fsanitize=fuzzer)
endif()
