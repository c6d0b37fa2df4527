#!/usr/bin/env bash
# Runs a command in a copy of this source tree on a freshly bootstrapped, minimal Debian 12,
# as a newcomer's machine would be: proves that a set-up command installs all it needs.
# Needs root. The exit status is the command's; its output goes to standard output.
# Files named after the command are put beside the sources, for it to use.
#   bash scripts/fresh-debian.sh "bash scripts/run.sh"
#   bash scripts/fresh-debian.sh "apt-get install -y ./matrix-sum.deb" build/matrix-sum.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

command="$1"
shift
ensure_packages debootstrap
# Downloaded packages are kept in the host's own apt cache, so a second run downloads nothing.
cache=/var/cache/apt/archives
# The mirror this machine already uses (deb822 sources, or the one-line kind).
mirror="$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs: *//p' | head -n 1 || true)"
[[ -n "$mirror" ]] || mirror="$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)"
[[ -n "$mirror" ]] || mirror=http://deb.debian.org/debian

root="$(mktemp -d /var/tmp/fresh-debian.XXXXXX)"
cleanup() {
    local mount
    for mount in var/cache/apt/archives tmp dev proc; do
        mountpoint -q "$root/$mount" 2>/dev/null && umount "$root/$mount"
    done
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "Bootstrapping a minimal Debian 12 in $root" >&2
debootstrap --variant=minbase --cache-dir="$cache" bookworm "$root" "$mirror" >"$root.log" 2>&1 \
    || { tail -n 20 "$root.log"; rm -f "$root.log"; exit 2; }
rm -f "$root.log"

# The sources as committed or being worked on, without any build tree.
mkdir "$root/root/project"
tar -c --exclude='./build*' --exclude=./.git . | tar -x -C "$root/root/project"
for file in "$@"; do
    cp "$file" "$root/root/project/"
done

mount --bind /proc "$root/proc"
mount --bind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mount --bind "$cache" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No display, no session: only what a plain root shell on a new machine has.
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb /bin/bash -c "cd /root/project && $command" </dev/null
