# Unit tests of the portable logic against fakes, plus the suites that drive
# the Windows builds under Wine.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(unit_tests
  tests/unit/branding_test.cpp
  tests/unit/check_fakes.cpp
  tests/unit/fakes.cpp
  tests/unit/application_test.cpp
  tests/unit/dotnet_test.cpp
  tests/unit/dotnet_setup_test.cpp
  tests/unit/host_checks_test.cpp
  tests/unit/signature_test.cpp
  tests/unit/command_line_test.cpp
  tests/unit/compressed_extraction_test.cpp
  tests/unit/compression_test.cpp
  tests/unit/deployment_manifest_test.cpp
  tests/unit/diagnostic_log_test.cpp
  tests/unit/extraction_test.cpp
  tests/unit/failure_messages_test.cpp
  tests/unit/format_test.cpp
  tests/unit/path_test.cpp
  tests/unit/dialog_geometry_test.cpp
  tests/unit/language_look_test.cpp
  tests/unit/text_look_test.cpp
  tests/unit/launch_test.cpp
  tests/unit/pack_command_line_test.cpp
  tests/unit/pack_round_trip_test.cpp
  tests/unit/pack_dotnet_requirement_test.cpp
  tests/unit/pack_redistributable_test.cpp
  tests/unit/pack_documents_test.cpp
  tests/unit/pack_languages_test.cpp
  tests/unit/pack_memory_test.cpp
  tests/unit/pack_output_test.cpp
  tests/unit/pack_progress_test.cpp
  tests/unit/pack_build_test.cpp
  tests/unit/pack_extract_test.cpp
  tests/unit/pack_inspect_test.cpp
  tests/unit/pack_resources_test.cpp
  tests/unit/pack_tag_test.cpp
  tests/unit/pack_text_test.cpp
  tests/unit/pack_verify_stub_test.cpp
  tests/unit/pe_test.cpp
  tests/unit/manifest_test.cpp
  tests/unit/info_block_test.cpp
  tests/unit/payload_fakes.cpp
  tests/unit/pe_fixture.cpp
  tests/unit/picture_test.cpp
  tests/unit/processor_mode_test.cpp
  tests/unit/retry_budget_test.cpp
  tests/unit/run_settings_test.cpp
  tests/unit/string_block_test.cpp
  tests/unit/string_map_test.cpp
  tests/unit/text_language_test.cpp
  tests/unit/worker_test.cpp
  tests/unit/workspace_test.cpp
)
target_link_libraries(unit_tests PRIVATE varnox_app varnox_pack varnox_ui_look GTest::gtest_main)
target_compile_definitions(unit_tests PRIVATE "VARNOX_VERSION=\"${PROJECT_VERSION}\""
  "VARNOX_PACKER=\"$<TARGET_FILE:varnox-pack>\"" "VARNOX_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\"")
add_dependencies(unit_tests varnox-pack)
gtest_discover_tests(unit_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 30)

# The folders' floors: includes run from each only to those below it.
add_test(NAME include_layers COMMAND ${CMAKE_SOURCE_DIR}/tests/structure/include-layers.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(include_layers PROPERTIES LABELS unit)

# What is written about the packer and installed beside it: the man page
# formats without warnings, the bash completion completes, the project
# file's schema passes the sample and inspect --json's output.
add_test(NAME man_page COMMAND ${CMAKE_SOURCE_DIR}/tests/docs/man-page.sh ${CMAKE_SOURCE_DIR})
add_test(NAME bash_completion COMMAND ${CMAKE_SOURCE_DIR}/tests/docs/completion.sh ${CMAKE_SOURCE_DIR}
  ${CMAKE_BINARY_DIR})
set_tests_properties(man_page bash_completion PROPERTIES LABELS unit)
add_test(NAME project_schema COMMAND ${CMAKE_SOURCE_DIR}/tests/docs/project-schema.sh ${CMAKE_SOURCE_DIR}
  ${CMAKE_BINARY_DIR} ${VARNOX_WIN64_DIR})
set_tests_properties(project_schema PROPERTIES LABELS e2e FIXTURES_REQUIRED windows_builds)

# Writes the fuzzers' seed corpora (tests/fuzz/corpus); run by hand when the
# formats change.
add_executable(make_seeds tests/fuzz/make_seeds.cpp tests/unit/pe_fixture.cpp)
target_link_libraries(make_seeds PRIVATE varnox_pack)

# End-to-end suites: the real Windows builds under Wine. The fixture starts
# one Wine session (prefix, X display, wineserver) for the whole test run.
set(wine_state "${CMAKE_CURRENT_BINARY_DIR}/wine")

# The suites below run the Windows builds as they are on disk; a stale or
# missing one fails here, by name, instead of testing old code. The Wine
# session needs this check, and every suite needs the session.
add_test(NAME windows_builds_current COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/check-windows-builds.sh ${CMAKE_MAKE_PROGRAM}
  win64=${VARNOX_WIN64_DIR} win32=${VARNOX_WIN32_DIR})
set_tests_properties(windows_builds_current PROPERTIES FIXTURES_SETUP windows_builds LABELS "e2e;win32")

add_test(NAME wine_session_start COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/wine-session.sh start ${wine_state})
add_test(NAME wine_session_stop COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/wine-session.sh stop ${wine_state})
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine FIXTURES_REQUIRED windows_builds
  LABELS "e2e;win32" TIMEOUT 900)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine LABELS "e2e;win32")

add_library(wine_harness STATIC tests/e2e/wine_harness.cpp)
target_include_directories(wine_harness PUBLIC ${CMAKE_SOURCE_DIR})
# Where the session and the Windows builds are, and the version they carry; the
# environment variables of the same names override them.
target_compile_definitions(wine_harness PRIVATE
  "VARNOX_WINE_STATE=\"${wine_state}\""
  "VARNOX_WIN64_DIR=\"${VARNOX_WIN64_DIR}\""
  "VARNOX_WIN32_DIR=\"${VARNOX_WIN32_DIR}\""
  "VARNOX_PACK=\"$<TARGET_FILE:varnox-pack>\""
  "VARNOX_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\""
  "VARNOX_SCREENSHOT_DIR=\"${CMAKE_CURRENT_BINARY_DIR}/screenshots\""
  "VARNOX_VERSION=\"${PROJECT_VERSION}\"")

add_executable(e2e_tests tests/e2e/checks_e2e_test.cpp tests/e2e/field_e2e_test.cpp tests/e2e/installer_fixture.cpp
  tests/unit/pe_fixture.cpp
  tests/e2e/pack_e2e_test.cpp tests/e2e/planting_e2e_test.cpp tests/e2e/prereq_e2e_test.cpp tests/e2e/resources_e2e_test.cpp
  tests/e2e/run_e2e_test.cpp tests/e2e/startup_e2e_test.cpp)
add_dependencies(e2e_tests varnox-pack)
# Crafted installers are made with the packer's own PE reading and writing.
target_link_libraries(e2e_tests PRIVATE wine_harness varnox_pack GTest::gtest_main nlohmann_json::nlohmann_json)
gtest_discover_tests(e2e_tests DISCOVERY_TIMEOUT 30 PROPERTIES
  LABELS e2e FIXTURES_REQUIRED wine TIMEOUT 300)

# The GUI tests drive the installer's windows and photograph them: one at a
# time, so that no other test's window lies over the one being photographed.
add_executable(gui_tests tests/e2e/access_e2e_test.cpp tests/e2e/gui_e2e_test.cpp tests/e2e/gui_fixture.cpp
  tests/e2e/installer_fixture.cpp tests/e2e/language_e2e_test.cpp tests/e2e/long_text_e2e_test.cpp
  tests/e2e/prereq_gui_e2e_test.cpp tests/e2e/screen_e2e_test.cpp tests/e2e/translations_e2e_test.cpp)
add_dependencies(gui_tests varnox-pack)
target_link_libraries(gui_tests PRIVATE wine_harness GTest::gtest_main nlohmann_json::nlohmann_json)
gtest_discover_tests(gui_tests DISCOVERY_TIMEOUT 30 PROPERTIES
  LABELS e2e FIXTURES_REQUIRED wine TIMEOUT 300 RESOURCE_LOCK desktop)

# The installed layout: cmake --install into a scratch prefix and the Debian
# package, each packing the sample payload without --stub.
add_test(NAME installed_layout COMMAND ${CMAKE_SOURCE_DIR}/tests/install/installed-layout.sh ${CMAKE_BINARY_DIR}
  ${CMAKE_BINARY_DIR}/install-test)
set_tests_properties(installed_layout PROPERTIES LABELS e2e FIXTURES_REQUIRED windows_builds TIMEOUT 300)

# Reproducible builds: the i686 stub built again in another folder, and two
# packages of this build, compared byte for byte.
add_test(NAME same_bytes COMMAND ${CMAKE_SOURCE_DIR}/tests/install/same-bytes.sh ${CMAKE_BINARY_DIR}
  ${CMAKE_BINARY_DIR}/same-bytes-test)
set_tests_properties(same_bytes PROPERTIES LABELS e2e FIXTURES_REQUIRED windows_builds TIMEOUT 900)

add_executable(win32_smoke tests/win32/smoke_test.cpp)
target_link_libraries(win32_smoke PRIVATE wine_harness GTest::gtest_main)
gtest_discover_tests(win32_smoke DISCOVERY_TIMEOUT 30 PROPERTIES
  LABELS win32 FIXTURES_REQUIRED wine TIMEOUT 1200
  SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
