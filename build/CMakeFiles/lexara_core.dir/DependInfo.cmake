
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/config/archive.cc" "CMakeFiles/lexara_core.dir/src/config/archive.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/config/archive.cc.o.d"
  "/work/main/src/config/config_file.cc" "CMakeFiles/lexara_core.dir/src/config/config_file.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/config/config_file.cc.o.d"
  "/work/main/src/config/data_folder.cc" "CMakeFiles/lexara_core.dir/src/config/data_folder.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/config/data_folder.cc.o.d"
  "/work/main/src/config/dict_info.cc" "CMakeFiles/lexara_core.dir/src/config/dict_info.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/config/dict_info.cc.o.d"
  "/work/main/src/config/font_record.cc" "CMakeFiles/lexara_core.dir/src/config/font_record.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/config/font_record.cc.o.d"
  "/work/main/src/render/entry_html.cc" "CMakeFiles/lexara_core.dir/src/render/entry_html.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/render/entry_html.cc.o.d"
  "/work/main/src/wordbase/entry_line.cc" "CMakeFiles/lexara_core.dir/src/wordbase/entry_line.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/wordbase/entry_line.cc.o.d"
  "/work/main/src/wordbase/env_posix.cc" "CMakeFiles/lexara_core.dir/src/wordbase/env_posix.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/wordbase/env_posix.cc.o.d"
  "/work/main/src/wordbase/lookup.cc" "CMakeFiles/lexara_core.dir/src/wordbase/lookup.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/wordbase/lookup.cc.o.d"
  "/work/main/src/wordbase/sinks.cc" "CMakeFiles/lexara_core.dir/src/wordbase/sinks.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/wordbase/sinks.cc.o.d"
  "/work/main/src/wordbase/status.cc" "CMakeFiles/lexara_core.dir/src/wordbase/status.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/wordbase/status.cc.o.d"
  "/work/main/src/wordbase/text.cc" "CMakeFiles/lexara_core.dir/src/wordbase/text.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/wordbase/text.cc.o.d"
  "/work/main/src/wordbase/word_forms.cc" "CMakeFiles/lexara_core.dir/src/wordbase/word_forms.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/wordbase/word_forms.cc.o.d"
  "/work/main/src/wordbase/word_string.cc" "CMakeFiles/lexara_core.dir/src/wordbase/word_string.cc.o" "gcc" "CMakeFiles/lexara_core.dir/src/wordbase/word_string.cc.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
