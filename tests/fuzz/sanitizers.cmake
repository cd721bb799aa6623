# The build of the fuzz targets alone (TERVALO_FUZZ, `make fuzz`): Debian's clang
# with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer. Every
# library of the tree is compiled with the sanitizers and libFuzzer's coverage,
# so what a target reaches in them is watched too; a fault stops the run.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TERVALO_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++): libFuzzer is clang's")
endif()
set(TERVALO_FUZZ_VLAGGEN -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${TERVALO_FUZZ_VLAGGEN} -fsanitize=fuzzer-no-link)
add_link_options(${TERVALO_FUZZ_VLAGGEN})
