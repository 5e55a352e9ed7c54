# Unit tests of the portable logic against fakes, plus the suites that drive
# the Windows builds under Wine.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(unit_tests
  tests/unit/fakes.cpp
  tests/unit/application_test.cpp
  tests/unit/command_line_test.cpp
  tests/unit/diagnostic_log_test.cpp
  tests/unit/format_test.cpp
  tests/unit/run_settings_test.cpp
  tests/unit/string_map_test.cpp
)
target_link_libraries(unit_tests PRIVATE varnox_core GTest::gtest_main)
gtest_discover_tests(unit_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 30)
