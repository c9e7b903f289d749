file(REMOVE_RECURSE
  "liblexara_core.a"
)
