# Helpers that keep every CMakeLists of the tree short and alike.

# Adds every immediate subdirectory of the current source directory that has a CMakeLists.txt.
function(zeb_add_subdirectories)
  # CONFIGURE_DEPENDS: a new folder is picked up by the next build without a manual re-configure.
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# zeb_add_module(<name> SOURCES ... [LIBS ...])
# One module folder of the middleware: an object library PlayerLib_<name> of its sources, put into
# the one middleware library PlayerLib. The folder's include directory is offered to every module
# and to every user of PlayerLib; LIBS are outside libraries the module uses.
function(zeb_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(PlayerLib_${name} OBJECT ${ARG_SOURCES})
  target_link_libraries(PlayerLib_${name} PUBLIC PlayerLib_headers ${ARG_LIBS})
  target_include_directories(PlayerLib_headers INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  target_sources(PlayerLib PRIVATE $<TARGET_OBJECTS:PlayerLib_${name}>)
  if(ARG_LIBS)
    target_link_libraries(PlayerLib PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# The virtual stick stands in for libusb, whose calls are in PlayerLib. It comes before PlayerLib
# on a link line, so it is linked whether or not something before it calls it yet.
set(CMAKE_LINK_LIBRARY_USING_ZEB_LIBUSB_STANDIN "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_ZEB_LIBUSB_STANDIN_SUPPORTED TRUE)

# zeb_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [RESOURCE_LOCK name])
# One executable; every test case runs in its own process, because the middleware keeps
# process-wide tables (tasks never end).
function(zeb_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_environment.cpp)
  # Tests never touch a real USB device: the virtual stick provides the libusb API.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zeb_testsupport vstick_libusb GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # No test makes a sound or needs a card.
  # Discovered tests take one ENVIRONMENT entry only; the others are set by test_environment.cpp.
  set(props TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "ZEB_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  # Tests that play in real time take turns, so their timing does not suffer from each other.
  if(ARG_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# zeb_add_bench(<name> SOURCES ... [LIBS ...])
# Run by hand: each prints "name: value unit" lines (bench/support/bench_report.h), next to a
# reference measured in the same run.
function(zeb_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zeb_benchsupport benchmark::benchmark)
  add_dependencies(benchmarks ${name})
endfunction()

# zeb_add_fuzzer(<name> SOURCES ... [LIBS ...] [SECONDS n] [OPTIONS ...])
# A libFuzzer target and a short ctest run of it over its seed corpus fuzz/corpus/<name>/ when present.
# OPTIONS are further libFuzzer flags of that run.
function(zeb_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS;OPTIONS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vstick_libusb)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  set(work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
  file(MAKE_DIRECTORY ${work})
  set(dirs ${work})
  if(EXISTS ${corpus})
    list(APPEND dirs ${corpus})
  endif()
  add_test(NAME fuzz.${name}
    COMMAND ${name} -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 ${ARG_OPTIONS} ${dirs})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# zeb_add_qtest(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [XCB])
# A Qt Test program of the application on the offscreen platform (tests/ui), or with XCB on the
# X display (OpenGL, real drags, screenshots: scripts/test runs ctest under xvfb-run when no
# display is set; label "xvfb"). It lives in a
# bundle-shaped tree of its own, <name>.app/Contents/MacOS/<name>, so the application manager
# composes its Contents folder there; the test puts into it what it needs and reads the built
# program's bundle through ZEB_BUNDLE_DIR. Its main (ZEB_QTEST_MAIN) points HOME and the XDG
# folders at a fresh temporary folder.
function(zeb_add_qtest name)
  cmake_parse_arguments(ARG "XCB" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    AUTOMOC ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}.app/Contents/MacOS)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zeb_uitestsupport zebplayer_lib Qt5::Test vstick_libusb)
  target_compile_definitions(${name} PRIVATE ZEB_BUNDLE_DIR="${ZEB_BUNDLE_DIR}"
    ZEB_UI_TEST_DATA="${ZEB_UI_TESTS_DIR}/data" ZEB_PROJECT_VERSION="${PROJECT_VERSION}"
    ZEB_UPDATE_XML_URL="${ZEB_UPDATE_XML_URL}")
  add_dependencies(${name} zebplayer_bundle)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(platform offscreen)
  set(labels ui)
  if(ARG_XCB)
    set(platform xcb)
    list(APPEND labels xvfb)
  endif()
  add_test(NAME ui.${name} COMMAND ${name})
  # No test asks a resolver for a name, nor makes a sound. Under ThreadSanitizer the memory calls
  # made inside Qt (not instrumented; its locks are futexes TSan does not see) are not checked: they
  # gave reports on Qt's own type registry and event queue. Our code's accesses are all checked.
  set_tests_properties(ui.${name} PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=${platform};ZEB_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;ZEB_AUDIO_OUTPUT=null;ZEB_REACHABILITY_HOST=127.0.0.1;ZEB_UPDATE_SERVER=http://127.0.0.1:9/;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/ui/support/qt5_offscreen.supp;TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/ui/support/qt5_tsan.supp:ignore_noninstrumented_modules=1")
endfunction()
