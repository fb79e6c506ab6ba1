#!/usr/bin/env bash
# Fills the cache of sources that the Windows build compiles itself, when
# something is missing or out of date:
#   $ZQV_WIN_CACHE/sqlite     sqlite3.c and sqlite3.h, made from Debian's source
#                             package sqlite3 at the version of the installed
#                             libsqlite3-dev
#   $ZQV_WIN_CACHE/libsodium  Debian's source package libsodium at the version of
#                             the installed libsodium-dev
#   $ZQV_WIN_CACHE/boost      the headers of libboost1.81-dev, unpacked, not
#                             installed (it conflicts with the installed 1.74)
# Each part carries a stamp with the version it was made from; a part whose
# stamp matches is left alone. ZQV_WIN_CACHE defaults to /var/cache/zqv-win.
#
# The packages come through a private apt configuration (its own source list
# with the machine's own archives and suites, deb and deb-src, its own lists and
# download folder), so the machine's apt setup is never touched.
set -euo pipefail
cache="${ZQV_WIN_CACHE:-/var/cache/zqv-win}"
mkdir -p "$cache"

installed_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true
}

sqlite_version="$(installed_version libsqlite3-dev)"
sodium_version="$(installed_version libsodium-dev)"
boost_package=libboost1.81-dev
[ -n "$sqlite_version" ] || { echo "win-deps: libsqlite3-dev is not installed" >&2; exit 1; }
[ -n "$sodium_version" ] || { echo "win-deps: libsodium-dev is not installed" >&2; exit 1; }

stamp_matches() {  # part version
  [ -f "$cache/$1/.zqv-version" ] && [ "$(cat "$cache/$1/.zqv-version")" = "$2" ]
}

need_sqlite=1; need_sodium=1; need_boost=1
stamp_matches sqlite "$sqlite_version" && need_sqlite=0
stamp_matches libsodium "$sodium_version" && need_sodium=0
# Boost is stamped with the version it was downloaded at; any one will do.
[ -f "$cache/boost/.zqv-version" ] && need_boost=0
if [ $need_sqlite -eq 0 ] && [ $need_sodium -eq 0 ] && [ $need_boost -eq 0 ]; then
  exit 0
fi

work="$(mktemp -d "$cache/.fill.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# --- The private apt configuration ------------------------------------------
apt_root="$work/apt"
mkdir -p "$apt_root/sources.list.d" "$apt_root/lists/partial" "$apt_root/archives/partial" \
         "$apt_root/preferences.d"
# The machine's own archives and suites, each once as deb and once as deb-src.
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  sed -n -E 's/^[[:space:]]*deb(-src)?[[:space:]]+/deb /p' "$file" >> "$apt_root/sources.list"
  sed -n -E 's/^[[:space:]]*deb(-src)?[[:space:]]+/deb-src /p' "$file" >> "$apt_root/sources.list"
done
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  sed -E 's/^Types:.*/Types: deb deb-src/' "$file" > "$apt_root/sources.list.d/$(basename "$file")"
done
touch "$apt_root/sources.list"
apt_private=(
  -o "Dir::Etc::SourceList=$apt_root/sources.list"
  -o "Dir::Etc::SourceParts=$apt_root/sources.list.d"
  -o "Dir::Etc::Preferences=$apt_root/preferences"
  -o "Dir::Etc::PreferencesParts=$apt_root/preferences.d"
  -o "Dir::State::Lists=$apt_root/lists"
  -o "Dir::Cache=$apt_root"
  -o "Dir::Cache::archives=$apt_root/archives"
  -o "Dir::Cache::pkgcache="
  -o "Dir::Cache::srcpkgcache="
  -o "APT::Get::List-Cleanup=0"
  -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=root"
)
echo "win-deps: reading the package lists (private configuration)"
apt-get "${apt_private[@]}" -qq update

# Downloads a source package at a version into a folder and unpacks it into
# folder/src. When the archive no longer has that version (the machine's
# package is older than the archive's), the archive's newest is taken.
fetch_source() {  # package version folder
  mkdir -p "$3"
  if ! (cd "$3" && apt-get "${apt_private[@]}" -qq --download-only source "$1=$2"); then
    echo "win-deps: $1 $2 is not in the archive; taking its newest version"
    rm -f "$3"/*
    (cd "$3" && apt-get "${apt_private[@]}" -qq --download-only source "$1")
  fi
  local dsc
  dsc="$(ls "$3"/*.dsc | head -n 1)"
  dpkg-source --no-check -x "$dsc" "$3/src" >/dev/null
}

# Replaces the cache part by the finished folder in one move.
install_part() {  # part folder version
  echo "$3" > "$2/.zqv-version"
  rm -rf "$cache/$1.old"
  [ -e "$cache/$1" ] && mv "$cache/$1" "$cache/$1.old"
  mv "$2" "$cache/$1"
  rm -rf "$cache/$1.old"
}

if [ $need_sqlite -eq 1 ]; then
  echo "win-deps: sqlite3 $sqlite_version"
  fetch_source sqlite3 "$sqlite_version" "$work/sqlite-src"
  (cd "$work/sqlite-src/src" && ./configure --quiet >/dev/null && make -s sqlite3.c >/dev/null)
  mkdir -p "$work/sqlite"
  cp "$work/sqlite-src/src/sqlite3.c" "$work/sqlite-src/src/sqlite3.h" "$work/sqlite/"
  install_part sqlite "$work/sqlite" "$sqlite_version"
fi

if [ $need_sodium -eq 1 ]; then
  echo "win-deps: libsodium $sodium_version"
  fetch_source libsodium "$sodium_version" "$work/sodium-src"
  install_part libsodium "$work/sodium-src/src" "$sodium_version"
fi

if [ $need_boost -eq 1 ]; then
  echo "win-deps: $boost_package"
  mkdir -p "$work/boost-deb"
  (cd "$work/boost-deb" && apt-get "${apt_private[@]}" -qq download "$boost_package")
  deb="$(ls "$work"/boost-deb/*.deb | head -n 1)"
  mkdir -p "$work/boost"
  dpkg -x "$deb" "$work/boost"
  install_part boost "$work/boost" "$(dpkg-deb -f "$deb" Version)"
fi
echo "win-deps: the cache $cache is complete"
