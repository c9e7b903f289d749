
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tools/lexara-cli/commands.cc" "CMakeFiles/lexara-cli.dir/tools/lexara-cli/commands.cc.o" "gcc" "CMakeFiles/lexara-cli.dir/tools/lexara-cli/commands.cc.o.d"
  "/work/main/tools/lexara-cli/main.cc" "CMakeFiles/lexara-cli.dir/tools/lexara-cli/main.cc.o" "gcc" "CMakeFiles/lexara-cli.dir/tools/lexara-cli/main.cc.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/CMakeFiles/lexara_core.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
