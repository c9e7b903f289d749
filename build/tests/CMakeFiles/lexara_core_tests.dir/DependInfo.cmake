
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/core/cli_test.cc" "tests/CMakeFiles/lexara_core_tests.dir/core/cli_test.cc.o" "gcc" "tests/CMakeFiles/lexara_core_tests.dir/core/cli_test.cc.o.d"
  "/work/main/tests/core/config_test.cc" "tests/CMakeFiles/lexara_core_tests.dir/core/config_test.cc.o" "gcc" "tests/CMakeFiles/lexara_core_tests.dir/core/config_test.cc.o.d"
  "/work/main/tests/core/entry_html_test.cc" "tests/CMakeFiles/lexara_core_tests.dir/core/entry_html_test.cc.o" "gcc" "tests/CMakeFiles/lexara_core_tests.dir/core/entry_html_test.cc.o.d"
  "/work/main/tests/core/test_util.cc" "tests/CMakeFiles/lexara_core_tests.dir/core/test_util.cc.o" "gcc" "tests/CMakeFiles/lexara_core_tests.dir/core/test_util.cc.o.d"
  "/work/main/tests/core/word_forms_test.cc" "tests/CMakeFiles/lexara_core_tests.dir/core/word_forms_test.cc.o" "gcc" "tests/CMakeFiles/lexara_core_tests.dir/core/word_forms_test.cc.o.d"
  "/work/main/tests/core/wordbase_test.cc" "tests/CMakeFiles/lexara_core_tests.dir/core/wordbase_test.cc.o" "gcc" "tests/CMakeFiles/lexara_core_tests.dir/core/wordbase_test.cc.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/CMakeFiles/lexara_core.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
