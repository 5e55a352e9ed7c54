# libFuzzer targets of the portable logic and the packer, built with clang
# and AddressSanitizer/UndefinedBehaviorSanitizer (preset "fuzz"). Run them
# with scripts/fuzz.sh; their seed corpora are in tests/fuzz/corpus/. Every
# tests/fuzz/fuzz_NAME.cpp is a target: adding the file adds the fuzzer here
# and in scripts/fuzz.sh.
file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
foreach(source ${fuzz_sources})
  get_filename_component(target ${source} NAME_WE)
  add_executable(${target} ${source})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE varnox_cmdline varnox_pack)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
