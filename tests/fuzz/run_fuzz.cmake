# Configures a clang + AddressSanitizer build of the protocol library with the
# fuzz targets, builds them and fuzzes the datagram target for SECONDS and the
# catalogue target for CATALOGUE_SECONDS seconds. Run by CTest.

if(NOT CLANGXX OR NOT EXISTS "${CLANGXX}")
  message("fuzzing skipped: clang++ not found")
  return()
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${ORX_SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CLANGXX}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DORX_FUZZ_BUILD=ON
    -DORX_WERROR=OFF
    "-DORX_SANITIZE=address,undefined,fuzzer-no-link"
    "-DCMAKE_CXX_FLAGS=-fno-sanitize-recover=all"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "clang configure failed:\n${out}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target fuzz_protocol_rx fuzz_protocol_catalogues
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "clang build failed:\n${out}")
endif()

# Full unwinding on malloc so that a leak report shows the Qt frames (Qt is
# not built with frame pointers). No leak is suppressed: JSON from outside is
# read through the reader that keeps Qt's parser from leaking on repeated keys.
set(ENV{ASAN_OPTIONS} "fast_unwind_on_malloc=0")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1")

# Fuzzes one target over its seeds for the given time; extra libFuzzer
# options may follow.
function(orx_fuzz target seeds seconds)
  # New inputs go to a corpus in the build tree; the seeds stay untouched.
  set(work ${BUILD_DIR}/corpus_${target})
  set(artifacts ${BUILD_DIR}/artifacts_${target}/)
  file(MAKE_DIRECTORY ${work} ${artifacts})
  # close_fd_mask=1 silences the format-error prints of the register-IO parser.
  execute_process(
    COMMAND ${BUILD_DIR}/bin/${target} -max_total_time=${seconds} -max_len=8192 -timeout=10 -rss_limit_mb=2048
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix=${artifacts} ${ARGN} ${work} ${seeds}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  string(REGEX MATCHALL "(Done [0-9]+ runs in [0-9]+ second\\(s\\)|stat::number_of_executed_units: [0-9]+)" summary "${out}")
  string(REPLACE ";" "\n" summary "${summary}")
  if(NOT rc EQUAL 0)
    # The report of the crash is at the end; the progress lines before it are noise.
    string(LENGTH "${out}" len)
    if(len GREATER 30000)
      math(EXPR from "${len} - 30000")
      string(SUBSTRING "${out}" ${from} -1 out)
    endif()
    message(FATAL_ERROR "${target} failed (exit ${rc}); crashing input under ${artifacts}\n${out}")
  endif()
  message("${target}:\n${summary}")
endfunction()

orx_fuzz(fuzz_protocol_rx ${SEED_DIR} ${SECONDS})
# Every loaded catalogue set is kept for the life of the process (readers may
# hold it), so this target's runs are bounded as well as its time.
orx_fuzz(fuzz_protocol_catalogues ${CATALOGUE_SEED_DIR} ${CATALOGUE_SECONDS} -runs=200000)
