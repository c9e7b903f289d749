file(REMOVE_RECURSE
  "CMakeFiles/lexara-cli.dir/tools/lexara-cli/commands.cc.o"
  "CMakeFiles/lexara-cli.dir/tools/lexara-cli/commands.cc.o.d"
  "CMakeFiles/lexara-cli.dir/tools/lexara-cli/main.cc.o"
  "CMakeFiles/lexara-cli.dir/tools/lexara-cli/main.cc.o.d"
  "lexara-cli"
  "lexara-cli.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/lexara-cli.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
