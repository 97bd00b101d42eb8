#!/usr/bin/env bash
# The test command's second leg: every test again in a Debian 13 (trixie)
# root, built as an ordinary user who installs what is missing through sudo,
# as a player's machine would; then the package built by the first leg is
# installed there with apt and played once.
#
# The root is made with debootstrap from the archive apt already uses here and
# kept in a cache folder outside the clone (QUINTAVEO_CACHE, by default
# /var/cache/velzor-quintaveo), reused while it is current: made by this
# recipe and brought up to date within the last week. Mounts and processes
# live in private namespaces that end with the leg, so nothing outlives it,
# pass or fail.
#
# Usage: scripts/test-debian13.sh DEB_DIR [CTEST_ARGS...]
#   DEB_DIR: where the first leg left its package. The first leg's CTest runs
#   this as the test debian13, after the test that builds the package:
#   bash scripts/test.sh -L debian13 runs this leg alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
debs=("${1:?the folder of the package of the first leg}"/velzor-quintaveo_*.deb)
shift
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "not one package: ${debs[*]}" >&2; exit 1; }
deb=$(realpath "${debs[0]}")

# Bump when the way the root is made changes; an older root is made anew.
recipe=1
suite=trixie
cache=${QUINTAVEO_CACHE:-/var/cache/velzor-quintaveo}
chroot_dir=$cache/debian13
stamp=$chroot_dir/etc/velzor-quintaveo-root
user=player

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
as_root() { "${sudo_cmd[@]}" "$@"; }

# The first URI apt here reads for a suite of the given archive (debian or
# debian-security), from either style of sources file.
archive_uri() {
  local name=$1
  local files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  { cat "${files[@]}" 2>/dev/null || true; } | grep -v '^[[:space:]]*#' | grep -oE '(https?|file)://[^ ]+' |
    sed 's:/*$::' | { grep -E "/$name\$" || true; } | head -n1
}

make_root() {
  local mirror security fresh=$chroot_dir.new
  mirror=$(archive_uri debian)
  security=$(archive_uri debian-security)
  [[ -n $mirror ]] || { echo "apt names no Debian archive here" >&2; exit 1; }
  echo "== Making the Debian 13 root in $chroot_dir from $mirror"
  as_root rm -rf "$fresh"
  as_root mkdir -p "$cache"
  as_root apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
  as_root debootstrap --variant=minbase --include=sudo,ca-certificates "$suite" "$fresh" "$mirror" >/dev/null
  {
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    [[ -z $security ]] || echo "deb $security $suite-security main"
  } | as_root tee "$fresh/etc/apt/sources.list" >/dev/null
  # An ordinary player's account, who may install what is missing.
  as_root chroot "$fresh" useradd --create-home --shell /bin/bash "$user"
  echo "$user ALL=(ALL) NOPASSWD: ALL" | as_root tee "$fresh/etc/sudoers.d/$user" >/dev/null
  as_root chmod 0440 "$fresh/etc/sudoers.d/$user"
  echo "$recipe" | as_root tee "$fresh/etc/velzor-quintaveo-root" >/dev/null
  as_root rm -rf "$chroot_dir"
  as_root mv "$fresh" "$chroot_dir"
}

if [[ ! -f $stamp || $(cat "$stamp") != "$recipe" ]]; then
  make_root
fi

# Inside private mount and process namespaces: the root's /proc, /dev, /sys
# and /tmp, the sources and the package, then the leg as the player.
inside() {
  local home=$chroot_dir/home/$user
  mount -t proc proc "$chroot_dir/proc"
  mount --rbind /dev "$chroot_dir/dev"
  mount -t sysfs sysfs "$chroot_dir/sys"
  mount -t tmpfs -o mode=1777 tmpfs "$chroot_dir/tmp"
  mount -t tmpfs -o mode=1777 tmpfs "$chroot_dir/dev/shm"
  # The machine's own name and name servers, which sudo and apt look up.
  cp -L /etc/resolv.conf /etc/hosts /etc/hostname "$chroot_dir/etc/"

  # A week-old root takes Debian's updates first.
  if [[ -z $(find "$stamp" -mtime -7) ]]; then
    chroot "$chroot_dir" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive chroot "$chroot_dir" apt-get -y -qq upgrade
    touch "$stamp"
  fi

  # The tree as git sees it, the player's own; the build folder stays from
  # the last run so that a warm leg rebuilds only what changed.
  local src=$home/velzor-quintaveo
  mkdir -p "$src"
  find "$src" -mindepth 1 -maxdepth 1 ! -name build-test -exec rm -rf {} +
  { git -C "$root" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do [[ -e $root/$f ]] && printf '%s\0' "$f"; done
    printf '.git\0'; } | tar -C "$root" --null -T - -cf - | tar -C "$src" -xf -
  cp "$deb" "$home/"
  chroot "$chroot_dir" chown -R "$user:$user" "/home/$user"

  local env=(env -i "HOME=/home/$user" "USER=$user" "LOGNAME=$user" "PATH=/usr/local/bin:/usr/bin:/bin:/usr/games"
             "CI=${CI:-}" "TERM=${TERM:-dumb}")
  echo "== Debian 13: building and running every test as $user"
  chroot "$chroot_dir" /usr/bin/sudo -u "$user" -H "${env[@]}" \
    bash -c 'cd ~/velzor-quintaveo && exec bash scripts/test.sh -LE debian13 "$@"' leg "$@"

  echo "== Debian 13: the first leg's package, installed with apt and played"
  DEBIAN_FRONTEND=noninteractive chroot "$chroot_dir" apt-get install -y -qq "/home/$user/$(basename "$deb")" \
    >/dev/null
  local rc=0
  chroot "$chroot_dir" /usr/bin/sudo -u "$user" -H "${env[@]}" \
    python3 "/home/$user/velzor-quintaveo/tests/install/check_installed_game.py" /usr/games/VoQuintaveo || rc=$?
  DEBIAN_FRONTEND=noninteractive chroot "$chroot_dir" apt-get remove -y -qq velzor-quintaveo >/dev/null
  return $rc
}

if [[ ${QUINTAVEO_LEG_INSIDE:-} == 1 ]]; then
  inside "$@"
  exit
fi
export QUINTAVEO_LEG_INSIDE=1
namespaces=(unshare --mount --pid --fork --propagation private bash "$0" "$(dirname "$deb")" "$@")
if ((${#sudo_cmd[@]})); then
  exec sudo --preserve-env=QUINTAVEO_LEG_INSIDE,QUINTAVEO_CACHE,CI "${namespaces[@]}"
fi
exec "${namespaces[@]}"
