#!/usr/bin/env bash
# Builds Tallowmire from a fresh copy of the source tree as script/run does
# (tests off, so configure must not look for GoogleTest), installs it under a
# temporary prefix, then builds the Debian package for /usr, checks it with
# lintian, unpacks it into a temporary root and starts the packaged program
# in tmux up to its title screen.
# Usage: package_test.sh SOURCE_DIRECTORY VERSION
set -euo pipefail
source_dir=$(cd "$1" && pwd)
version=$2
work=$(mktemp -d)
socket="tallowmire-package-$$"
cleanup() {
  local path
  path=$(tmux -L "$socket" display -p '#{socket_path}' 2>/dev/null || true)
  tmux -L "$socket" kill-server 2>/dev/null || true
  [ -z "$path" ] || rm -f "$path"
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The files a clone would hold, as they are in the working tree.
mkdir "$work/src"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | \
     xargs -0 -I{} sh -c '[ -e "{}" ] && cp --parents -P "{}" "'"$work/src"'"' )
else
  cp -r "$source_dir"/. "$work/src"
fi
build="$work/build"

# The build of script/run: the default options.
cmake -S "$work/src" -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX="$work/prefix" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure failed"; }
! grep -qi gtest "$build/CMakeCache.txt" || fail "configure looked for GoogleTest with the tests off"
cmake --build "$build" -j"$(nproc)" >/dev/null || fail "build failed"
"$build/tallowmire-preview" --version | grep -qx "tallowmire-preview $version" || fail "preview --version is not $version"

# Installed under a prefix, the manual page names the sample drive there.
cmake --install "$build" >/dev/null
[ -f "$work/prefix/share/doc/tallowmire/examples/drive_c/max/trevolt/trevolt.cfg" ] || fail "no sample drive under the prefix"
MANWIDTH=200 man -l "$work/prefix/share/man/man1/tallowmire.1.gz" 2>/dev/null | \
  grep -q "$work/prefix/share/doc/tallowmire/examples/drive_c" || fail "the manual page does not name the installed sample drive"

# The package, built for /usr.
cmake -S "$work/src" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null)
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libncursesw6' <<<"$depends" || fail "no ncursesw dependency computed"
grep -q 'libsixel1' <<<"$depends" || fail "no libsixel dependency computed"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not the build's $version"

lintian_out=$(TMPDIR="$work" lintian --tag-display-limit 0 "$deb" 2>&1) || true  # its temporary files go with ours
echo "$lintian_out"
! grep -q '^[EW]:' <<<"$lintian_out" || fail "lintian reports errors or warnings"

dpkg-deb -x "$deb" "$work/root"
for editor in usr/share/vim/vimfiles usr/share/nvim/site; do
  for file in syntax/mecca.vim ftdetect/mecca.vim; do
    [ -f "$work/root/$editor/$file" ] || fail "the package has no $editor/$file"
  done
done
for f in usr/bin/tallowmire usr/bin/tallowmire-preview usr/bin/tallowmire-mecca usr/share/man/man1/tallowmire.1.gz \
         usr/share/man/man1/tallowmire-mecca.1.gz \
         usr/share/man/man1/tallowmire-preview.1.gz usr/share/doc/tallowmire/examples/drive_c/max/trevolt/trevolt.cfg \
         usr/share/doc/tallowmire/examples/drive_c/max/misc/readme.txt \
         usr/share/doc/tallowmire/copyright usr/share/doc/tallowmire/changelog.gz; do
  [ -e "$work/root/$f" ] || fail "$f is not in the package"
done
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
  zcat "$page" | grep -q "Tallowmire $version" || fail "$page does not carry $version"
  warnings=$(zcat "$page" | groff -ww -man -Tutf8 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  MANWIDTH=200 man -l "$page" >"$work/man.out" 2>"$work/man.err" || fail "man -l $page failed"
  [ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
done
MANWIDTH=200 man -l "$work/root/usr/share/man/man1/tallowmire.1.gz" 2>/dev/null | \
  grep -q "/usr/share/doc/tallowmire/examples/drive_c" || fail "the packaged manual page does not name /usr/share"

cp -r "$work/root/usr/share/doc/tallowmire/examples/drive_c" "$work/drive_c"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work/drive_c' && LANG=C.UTF-8 TALLOWMIRE_DRIVE_C='$work/drive_c' '$work/root/usr/bin/tallowmire'; sleep 60"
for _ in $(seq 100); do
  tmux -L "$socket" capture-pane -p | grep -q 'Press \[ANY\] to Continue' && break
  sleep 0.1
done
tmux -L "$socket" capture-pane -p | grep -q 'Tallowmire 1.01' || fail "the packaged program did not show its title screen"
tmux -L "$socket" kill-server 2>/dev/null || true

# Run from where it was unpacked, with no configuration: the way to begin
# names the sample drive beside the program, not the one the build expected.
mkdir "$work/home"
tmux -L "$socket" -f /dev/null new-session -d -x 400 -y 25 \
  "cd '$work' && env -u TALLOWMIRE_DRIVE_C HOME='$work/home' LANG=C.UTF-8 '$work/root/usr/bin/tallowmire'; sleep 60"
hint="cp -rn $work/root/usr/share/doc/tallowmire/examples/drive_c/. $work/home/.local/share/tallowmire/drive_c/"
for _ in $(seq 100); do
  tmux -L "$socket" capture-pane -p | grep -qF "$hint" && break
  sleep 0.1
done
tmux -L "$socket" capture-pane -p | grep -qF "$hint" ||
  fail "the unpacked program does not name its own sample drive: $(tmux -L "$socket" capture-pane -p)"
echo "package test passed: $(basename "$deb")"
