file(REMOVE_RECURSE
  "CMakeFiles/lexara_core.dir/src/config/archive.cc.o"
  "CMakeFiles/lexara_core.dir/src/config/archive.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/config/config_file.cc.o"
  "CMakeFiles/lexara_core.dir/src/config/config_file.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/config/data_folder.cc.o"
  "CMakeFiles/lexara_core.dir/src/config/data_folder.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/config/dict_info.cc.o"
  "CMakeFiles/lexara_core.dir/src/config/dict_info.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/config/font_record.cc.o"
  "CMakeFiles/lexara_core.dir/src/config/font_record.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/render/entry_html.cc.o"
  "CMakeFiles/lexara_core.dir/src/render/entry_html.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/wordbase/entry_line.cc.o"
  "CMakeFiles/lexara_core.dir/src/wordbase/entry_line.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/wordbase/env_posix.cc.o"
  "CMakeFiles/lexara_core.dir/src/wordbase/env_posix.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/wordbase/lookup.cc.o"
  "CMakeFiles/lexara_core.dir/src/wordbase/lookup.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/wordbase/sinks.cc.o"
  "CMakeFiles/lexara_core.dir/src/wordbase/sinks.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/wordbase/status.cc.o"
  "CMakeFiles/lexara_core.dir/src/wordbase/status.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/wordbase/text.cc.o"
  "CMakeFiles/lexara_core.dir/src/wordbase/text.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/wordbase/word_forms.cc.o"
  "CMakeFiles/lexara_core.dir/src/wordbase/word_forms.cc.o.d"
  "CMakeFiles/lexara_core.dir/src/wordbase/word_string.cc.o"
  "CMakeFiles/lexara_core.dir/src/wordbase/word_string.cc.o.d"
  "liblexara_core.a"
  "liblexara_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/lexara_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
