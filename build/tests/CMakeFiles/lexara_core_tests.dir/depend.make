# Empty dependencies file for lexara_core_tests.
# This may be replaced when dependencies are built.
