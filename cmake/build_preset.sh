# shellcheck shell=bash
# The one way the scripts configure and build a preset; sourced by them.
#   build_preset PRESET [BUILD_OPTION...]
# Configures PRESET, its output hidden, with TOOLS_WARNINGS_AS_ERRORS taken
# from the environment variable of that name (OFF when unset), then builds it
# with two jobs. BUILD_OPTIONs go on to `cmake --build`, e.g. --target textpatch.
# Run from the source folder, as the presets' build folders are relative to it.
build_preset() {
  local preset=$1
  shift
  cmake --preset "$preset" -DTOOLS_WARNINGS_AS_ERRORS="${TOOLS_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
  cmake --build --preset "$preset" -j2 "$@"
}
