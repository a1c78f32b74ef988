# Installs the Debian packages the build and the tests need, when missing.
# Sourced by scripts/run, scripts/test and scripts/package.
deckscour_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  libzip-dev libdeflate-dev libpugixml-dev libsqlite3-dev libgsf-1-dev libxxhash-dev
  libgtest-dev libgmock-dev
  xvfb xauth
  fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2
  help2man file desktop-file-utils appstream
  locales
)
# The team's deck store: libpq to build against, and the server its tests
# start privately (initdb and pg_ctl from /usr/lib/postgresql/15/bin; no
# cluster of the system's is used or needed).
deckscour_packages+=(libpq-dev postgresql-15)

deckscour_install_deps() {
  local missing=()
  local p
  for p in "${deckscour_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The locale with a comma as decimal sign that the host's tests run under once
# more (see tests/CMakeLists.txt), generated when missing.
deckscour_make_comma_locale() {
  locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' && return 0
  echo "Generating the locale de_DE.UTF-8"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
}
