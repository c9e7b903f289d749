# Empty dependencies file for lexara_core.
# This may be replaced when dependencies are built.
