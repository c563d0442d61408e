# Windows bitmap decoder: in-memory fixtures, the BMP Suite corpus and a libFuzzer target.
sparkburn_test(bmpdecoder_test pictures)
sparkburn_test(bmpsuite_test pictures)

if(SPARKBURN_FUZZ)
  # The decoder is compiled into the target itself so that libFuzzer's coverage sees it.
  add_executable(fuzz_bmpdecoder fuzz_bmpdecoder.cpp ${PROJECT_SOURCE_DIR}/pictures/bmpdecoder.cpp)
  target_include_directories(fuzz_bmpdecoder PRIVATE ${PROJECT_SOURCE_DIR}/pictures)
  target_link_libraries(fuzz_bmpdecoder PRIVATE Qt6::Gui)
  target_compile_options(fuzz_bmpdecoder PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_bmpdecoder PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
