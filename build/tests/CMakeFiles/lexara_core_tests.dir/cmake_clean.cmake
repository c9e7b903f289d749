file(REMOVE_RECURSE
  "CMakeFiles/lexara_core_tests.dir/core/cli_test.cc.o"
  "CMakeFiles/lexara_core_tests.dir/core/cli_test.cc.o.d"
  "CMakeFiles/lexara_core_tests.dir/core/config_test.cc.o"
  "CMakeFiles/lexara_core_tests.dir/core/config_test.cc.o.d"
  "CMakeFiles/lexara_core_tests.dir/core/entry_html_test.cc.o"
  "CMakeFiles/lexara_core_tests.dir/core/entry_html_test.cc.o.d"
  "CMakeFiles/lexara_core_tests.dir/core/test_util.cc.o"
  "CMakeFiles/lexara_core_tests.dir/core/test_util.cc.o.d"
  "CMakeFiles/lexara_core_tests.dir/core/word_forms_test.cc.o"
  "CMakeFiles/lexara_core_tests.dir/core/word_forms_test.cc.o.d"
  "CMakeFiles/lexara_core_tests.dir/core/wordbase_test.cc.o"
  "CMakeFiles/lexara_core_tests.dir/core/wordbase_test.cc.o.d"
  "lexara_core_tests"
  "lexara_core_tests.pdb"
  "lexara_core_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/lexara_core_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
