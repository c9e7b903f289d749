# Empty dependencies file for lexara-make-demo.
# This may be replaced when dependencies are built.
