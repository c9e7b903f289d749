CMakeFiles/lexara-make-demo.dir/tools/make-demo/make_demo.cc.o: \
 /work/main/tools/make-demo/make_demo.cc /usr/include/stdc-predef.h
