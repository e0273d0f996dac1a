# The layers, from the operating system up to the programs, and which folders
# the sources of each may include from. Tests may also use the shared test
# code and the plain readers beside the fuzz targets.
set(TOOLS_LAYERS platform text game journal filehelpers testing textpatch textcheck blockput)
set(MAY_USE_platform platform)
set(MAY_USE_text text platform)
set(MAY_USE_game game text platform)
set(MAY_USE_journal journal platform)
set(MAY_USE_filehelpers filehelpers game text platform)
set(MAY_USE_testing testing platform)
set(MAY_USE_textpatch textpatch journal game text platform)
set(MAY_USE_textcheck textcheck journal game text platform)
set(MAY_USE_blockput blockput text platform)
set(TESTS_MAY_ALSO_USE testing fuzz)

# Only a program's main ends the process; below it every routine returns what
# happened. Besides main.cc: a started child whose program can't be run.
set(MAY_END_THE_PROCESS platform/process_posix.cc)
