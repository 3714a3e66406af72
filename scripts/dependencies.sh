# Sourced by the setup and test scripts: installs the Debian packages the
# project needs, and only those that are missing.
TESSALY_PACKAGES="build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6sql6-psql qt6-charts-dev libqt6opengl6-dev libqt6core5compat6-dev libgl-dev
  qt6-translations-l10n
  libpq-dev postgresql-15 libarchive-dev libxlsxwriter-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev fonts-wqy-microhei xvfb xauth
  libreoffice-calc-nogui libreoffice-writer-nogui poppler-utils"

tessaly_install_dependencies() {
  local missing=()
  for pkg in $TESSALY_PACKAGES; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

tessaly_build() {
  local root="$1" build="$2" type="${3:-RelWithDebInfo}"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type"
  cmake --build "$build" --parallel "$(nproc)"
}
