# libFuzzer targets of the portable logic and the packer, built with clang
# and AddressSanitizer/UndefinedBehaviorSanitizer (preset "fuzz"). Run them
# with scripts/fuzz.sh; their seed corpora are in tests/fuzz/corpus/.
foreach(target command_line manifest info_block format pe_reader pack_build pictures project_file)
  add_executable(fuzz_${target} tests/fuzz/fuzz_${target}.cpp)
  target_include_directories(fuzz_${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fuzz_${target} PRIVATE varnox_pack)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
endforeach()
