# Empty dependencies file for lexara-cli.
# This may be replaced when dependencies are built.
