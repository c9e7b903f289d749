file(REMOVE_RECURSE
  "CMakeFiles/lexara-make-demo.dir/tools/make-demo/make_demo.cc.o"
  "CMakeFiles/lexara-make-demo.dir/tools/make-demo/make_demo.cc.o.d"
  "lexara-make-demo"
  "lexara-make-demo.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/lexara-make-demo.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
