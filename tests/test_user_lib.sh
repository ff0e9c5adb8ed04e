# Shared by the tests that must run as an ordinary user (sourced, not run):
# permissions only bite a user who is not root, and some programs (sway)
# refuse root. Under root (as in CI) the commands run as "nobody"; otherwise
# as the user running the test.

if [ "$(id -u)" -eq 0 ]; then
  test_user=nobody
else
  test_user=$(id -un)
fi

# Runs the command as the test user, with the environment that follows.
as_test_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$test_user" -- "$@"
  else
    "$@"
  fi
}

# A new empty folder the test user owns, mode 0700, under $1 (a folder the
# test user can reach); prints its path.
test_user_dir() {
  local dir
  dir=$(mktemp -d "$1/user.XXXXXX")
  [ "$(id -u)" -ne 0 ] || chown "$test_user" "$dir"
  chmod 0700 "$dir"
  echo "$dir"
}
