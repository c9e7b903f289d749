CMakeFiles/lexara-cli.dir/tools/lexara-cli/main.cc.o: \
 /work/main/tools/lexara-cli/main.cc /usr/include/stdc-predef.h
