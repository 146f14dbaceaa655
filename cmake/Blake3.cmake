# BLAKE3 reference C implementation, compiled from the copy Debian installs
# with librust-blake3-dev (never vendored). The SIMD back ends are the
# assembly files; blake3_dispatch.c picks one at run time.
file(GLOB BLAKE3_DIRS LIST_DIRECTORIES true /usr/share/cargo/registry/blake3-*/c)
list(SORT BLAKE3_DIRS)
list(LENGTH BLAKE3_DIRS BLAKE3_DIR_COUNT)
if(BLAKE3_DIR_COUNT EQUAL 0)
  message(FATAL_ERROR "BLAKE3 C sources not found; run scripts/install-deps.sh")
endif()
list(GET BLAKE3_DIRS -1 BLAKE3_C_DIR)

add_library(blake3 STATIC
  ${BLAKE3_C_DIR}/blake3.c
  ${BLAKE3_C_DIR}/blake3_dispatch.c
  ${BLAKE3_C_DIR}/blake3_portable.c
  ${BLAKE3_C_DIR}/blake3_sse2_x86-64_unix.S
  ${BLAKE3_C_DIR}/blake3_sse41_x86-64_unix.S
  ${BLAKE3_C_DIR}/blake3_avx2_x86-64_unix.S
  ${BLAKE3_C_DIR}/blake3_avx512_x86-64_unix.S)
target_include_directories(blake3 SYSTEM PUBLIC ${BLAKE3_C_DIR})
set_target_properties(blake3 PROPERTIES POSITION_INDEPENDENT_CODE ON)
