# Shared by the tests that install from the build folder (sourced, not run).
# An install rewrites the build folder's records of the last install
# (install_manifest.txt, and installed_files.txt, which the uninstall target
# reads). A test's install is not the developer's: keep_install_records
# BUILD SAVE_DIR saves the records as they are, and restore_install_records,
# called from the test's cleanup, puts them back, so that an install made
# before the tests can still be taken away after them.

install_records=(install_manifest.txt installed_files.txt)

keep_install_records() {
  records_build=$1 records_saved=$2
  mkdir -p "$records_saved"
  local f
  for f in "${install_records[@]}"; do
    if [ -e "$records_build/$f" ]; then cp -p "$records_build/$f" "$records_saved/$f"; fi
  done
}

restore_install_records() {
  [ -n "${records_saved:-}" ] || return 0
  local f
  for f in "${install_records[@]}"; do
    if [ -e "$records_saved/$f" ]; then
      cp -p "$records_saved/$f" "$records_build/$f"
    else
      rm -f "$records_build/$f"
    fi
  done
}
