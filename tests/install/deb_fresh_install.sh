#!/bin/bash
# Installs a Quillery .deb on a fresh Debian 12 (bookworm) root and runs the program there:
# --version, --help, --export of a small note to PNG, PDF, SVG and text, the window on the
# offscreen platform, the thumbnailer, the MIME type the package's triggers register, and
# the purge that takes it away again. The dependencies come from Debian, as for a user.
#
# Run by hand as root, never by ctest: debootstrap downloads a minimal root file system
# (about 200 MB with the package's dependencies). Needs debootstrap and python3.
#
#   sudo tests/install/deb_fresh_install.sh build/quillery_<version>_amd64.deb [MIRROR]
#
# MIRROR is a Debian mirror (default http://deb.debian.org/debian); SECURITY_MIRROR names
# the security archive (default http://deb.debian.org/debian-security). KEEP_ROOT=1 leaves
# the root in place for a look around (its path is printed); /proc is unmounted either way.
set -euo pipefail

deb=${1:?usage: $0 QUILLERY.deb [MIRROR]}
mirror=${2:-http://deb.debian.org/debian}
security=${SECURITY_MIRROR:-http://deb.debian.org/debian-security}
[ "$(id -u)" = 0 ] || { echo "$0: must run as root (debootstrap and chroot)" >&2; exit 2; }
[ -f "$deb" ] || { echo "$0: $deb: no such package" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "$0: needs debootstrap" >&2; exit 2; }
command -v python3 >/dev/null || { echo "$0: needs python3" >&2; exit 2; }

work=$(mktemp -d /var/tmp/quillery-deb.XXXXXX)
root=$work/root
cleanup() {
    if mountpoint -q "$root/proc"; then umount "$root/proc"; fi
    if [ "${KEEP_ROOT:-0}" = 1 ]; then
        echo "root kept in $root"
    elif ! mountpoint -q "$root/proc"; then
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT

debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
package=/tmp/$(basename "$deb")

# A small note: two lines of text and one blue stroke, written as the note format says.
python3 - "$root/tmp/fresh.pwi" <<'EOF'
import struct, sys
def crc32c(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc32c(kind + data))
points = [(40.0, 60.0), (120.0, 90.0), (200.0, 60.0), (280.0, 90.0)]
# width, ARGB, view 2 (zigzag 4), float coordinates with one pressure, point count, pressure
stroke = struct.pack(">fI", 3.0, 0xFF0000FF) + bytes([4, 1, len(points)]) + struct.pack(">f", 1.0)
stroke += b"".join(struct.pack(">ff", x, y) for x, y in points)
note = bytes.fromhex("89514E540D0A1A01")
note += chunk(b"HEAD", struct.pack(">Hiii", 1, 2, 2, 100))  # ruled paper, writing view, 100 %
note += chunk(b"TEXT", "Fresh install\nsecond line".encode())
note += chunk(b"STRK", bytes([1]) + stroke)
note += chunk(b"TAIL", b"")
open(sys.argv[1], "wb").write(note)
EOF

echo "installing $(basename "$deb") with its dependencies from $mirror"
chroot "$root" sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $package" \
    >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log" >&2; exit 1; }

cat >"$root/tmp/check.sh" <<'EOF'
#!/bin/sh
# Runs inside the fresh root: each check prints ok or FAILED; the exit code counts failures.
failures=0
check() {
    what=$1; shift
    if "$@"; then echo "ok      $what"; else echo "FAILED  $what"; failures=$((failures + 1)); fi
}
png_longer_side() { # the larger of a PNG's width and height, from its IHDR chunk
    [ -f "$1" ] || { echo 0; return; }
    # shellcheck disable=SC2046 # the eight bytes are meant to split into $1 to $8
    set -- $(od -An -v -j16 -N8 -tu1 "$1")
    w=$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 )); h=$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))
    [ "$w" -gt "$h" ] && echo "$w" || echo "$h"
}
is_png() { [ "$(od -An -N8 -tx1 "$1" | tr -d ' ')" = 89504e470d0a1a0a ]; }
export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cd /tmp || exit 100

check "--version prints the version" sh -c 'quillery --version | grep -q "^Quillery [0-9]"'
check "--help prints the usage" sh -c 'quillery --help | grep -q "^Usage: quillery"'
check "--version and --help make no device folder" test ! -e "$HOME/.local/share/Quillery"

unset QT_QPA_PLATFORM
for out in out.png out.pdf out.svg out.txt; do
    check "--export to $out" env QT_QPA_PLATFORM=offscreen quillery --export fresh.pwi "$out"
done
check "the PNG is a PNG" is_png out.png
check "the PDF is a PDF" sh -c 'head -c 5 out.pdf | grep -q "%PDF-"'
check "the SVG has the stroke's path" sh -c 'grep -q "<svg" out.svg && grep -q "<path" out.svg'
check "the text is the note's text" sh -c 'printf "Fresh install\nsecond line" | cmp -s - out.txt'
check "--export of a file that is not a note fails" \
    sh -c 'QT_QPA_PLATFORM=offscreen quillery --export out.png again.png 2>/dev/null; [ $? = 1 ] && [ ! -e again.png ]'

check "quillery-thumbnailer writes a PNG" quillery-thumbnailer -s 128 /tmp/fresh.pwi thumb.png
check "the thumbnail is a PNG" is_png thumb.png
check "the thumbnail's longer side is 128" test "$(png_longer_side thumb.png)" = 128
check "the thumbnailer takes a file URI" quillery-thumbnailer -s 64 file:///tmp/fresh.pwi uri.png
check "the URI's thumbnail's longer side is 64" test "$(png_longer_side uri.png)" = 64
check "the thumbnailer refuses a file that is not a note" \
    sh -c 'quillery-thumbnailer -s 128 out.png bad.png 2>/dev/null; [ $? = 1 ] && [ ! -e bad.png ]'
check "the thumbnailer entry names the thumbnailer" \
    grep -q "^Exec=quillery-thumbnailer " /usr/share/thumbnailers/quillery.thumbnailer

check "the MIME database knows the note type" test -f /usr/share/mime/application/x-quillery-note.xml
check "the man pages are gzipped" test -f /usr/share/man/man1/quillery.1.gz -a -f /usr/share/man/man1/quillery-thumbnailer.1.gz
check "the copyright file is there" test -f /usr/share/doc/quillery/copyright

QT_QPA_PLATFORM=offscreen timeout 5 quillery >/dev/null 2>&1
check "the window keeps running (offscreen) until stopped" test $? = 124
check "the window made its device folder" test -d "$HOME/.local/share/Quillery/Storage"

check "purging the package removes the note type" \
    sh -c 'dpkg --purge quillery >/dev/null && test ! -e /usr/share/mime/application/x-quillery-note.xml'
check "and the program" test ! -e /usr/bin/quillery
exit "$failures"
EOF
chmod +x "$root/tmp/check.sh"
failed=0
chroot "$root" /tmp/check.sh || failed=$?
if [ "$failed" = 0 ]; then
    echo "PASS: $(basename "$deb") installs on a fresh Debian 12 and runs"
else
    echo "FAIL: $failed checks failed (KEEP_ROOT=1 keeps the root to look into)"
    exit 1
fi
