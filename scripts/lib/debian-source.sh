# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that fetch a Debian source package. The package is
# downloaded with apt-get through a private configuration (the system's sources
# and lists are left alone) from the mirror the system's own apt uses, so no
# host name is written down here.

# Prints the archive the system's apt takes bookworm's main packages from.
debian_mirror() {
  if [ -n "${NOTELOOM_DEBIAN_MIRROR:-}" ]; then
    echo "$NOTELOOM_DEBIAN_MIRROR"
    return
  fi
  local uri
  uri=$(apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 'Codename: bookworm' \
          'Created-By: Packages' 2>/dev/null | head -n1)
  if [ -z "$uri" ]; then
    echo "no Debian bookworm archive in the system's apt configuration" \
         "(run apt-get update, or set NOTELOOM_DEBIAN_MIRROR)" >&2
    return 1
  fi
  echo "${uri%/}"
}

# fetch_debian_source PACKAGE VERSION DIR SUMS: downloads the source package's
# files into DIR (made afresh) and checks them against SUMS (sha256sum lines).
fetch_debian_source() {
  local package=$1 version=$2 dir=$3 sums=$4 mirror
  mirror=$(debian_mirror)
  local apt="$dir/apt"
  rm -rf "$dir"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$dir/download"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm main" \
    >"$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1"
              -o "APT::Sandbox::User=$(id -un)" -q)
  apt-get "${opts[@]}" update >/dev/null
  (cd "$dir/download" && apt-get "${opts[@]}" source --download-only "$package=$version" >/dev/null)
  (cd "$dir/download" && echo "$sums" | sha256sum --check --strict --quiet)
}
