# shellcheck shell=bash
# The install tree the program runs from (platform/updater/install_root.h): one folder per
# version, versions/<version>-<id>/bin/orvane with its decoder in bin/libexec/, `current`
# pointing at the version started, and the launcher as bin/orvane. Sourced by scripts/run and
# scripts/install.

# The version a build folder was configured with.
build_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# install_version ROOT BUILD NAME: the build's program and decoder as versions/NAME (in place of
# one of that name), the build's launcher as bin/orvane, and versions/NAME current with no trial
# pending. The launcher and `current` are replaced by renaming, so a start meanwhile finds the
# old or the new one.
install_version() {
  local root=$1 build=$2 name=$3
  local version="$root/versions/$name"
  rm -rf "$version"
  mkdir -p "$version/bin/libexec" "$root/bin"
  cp "$build/orvane" "$version/bin/orvane"
  cp "$build/libexec/ArtDecoder" "$version/bin/libexec/ArtDecoder"
  cp "$build/orvane_launcher" "$root/bin/orvane.new"
  mv -T "$root/bin/orvane.new" "$root/bin/orvane"
  ln -sfn "versions/$name" "$root/current.new"
  mv -T "$root/current.new" "$root/current"
  rm -f "$root/update-trial"
}
