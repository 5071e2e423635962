#!/bin/sh
# Checks the built Debian package as Debian would take it: lintian finds no error or warning;
# the copyright file is in Debian's machine-readable format, every licence it names with its
# text; the changelog's latest entry is the package's version; the SSH door's settings force
# the reader where the package puts it; the fleet's HAProxy example and the host's nftables
# example are there (and valid, where haproxy and nft are installed); and so are the telnet
# door's systemd units, running the packaged reader (verified where systemd-analyze is). Needs lintian,
# dpkg-dev and python3-debian.
# Usage: deb_check.sh DEB
set -eu
deb=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -f "$deb" ] || fail "$deb is not there: make package builds it"

# Errors and warnings fail; the informational tags are shown, and pass.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian finds fault with $deb"
echo "lintian: no errors or warnings in $deb"

dpkg-deb -x "$deb" "$scratch/root"
doc=$scratch/root/usr/share/doc/nightjar

# Debian's own parser of the format (the one python3-debian has, not the first python3 on PATH).
/usr/bin/python3 - "$doc/copyright" <<'EOF' || fail "usr/share/doc/nightjar/copyright is not machine-readable"
import sys
from debian.copyright import Copyright, Error

try:
    with open(sys.argv[1], encoding="utf-8") as f:
        copyright = Copyright(f, strict=True)
except (Error, ValueError) as e:
    sys.exit(str(e))
texts = {p.license.synopsis for p in copyright.all_license_paragraphs() if p.license.text}
for files in copyright.all_files_paragraphs():
    licence = files.license
    if not licence.text and licence.synopsis not in texts:
        sys.exit(f"{' '.join(files.files)}: the licence {licence.synopsis} has no text")
EOF

version=$(dpkg-deb --field "$deb" Version)
gzip -dc "$doc/changelog.gz" >"$scratch/changelog"
latest=$(dpkg-parsechangelog --file "$scratch/changelog" --show-field Version)
[ "$latest" = "$version" ] ||
  fail "the changelog's latest entry is $latest, the package's version is $version"

forced=$(awk '$1 == "ForceCommand" { print $2 }' "$doc/examples/nightjar.conf")
[ "$forced" = /usr/bin/nightjar ] && [ -x "$scratch/root$forced" ] ||
  fail "the packaged nightjar.conf forces '$forced', not the packaged /usr/bin/nightjar"
# The balancer's example for the door as a fleet: there, and as HAProxy reads it where it is
# installed (the fleet test runs it for real).
fleet=$doc/examples/nightjar-door.cfg
[ -f "$fleet" ] || fail "the package has no examples/nightjar-door.cfg"
if [ -x /usr/sbin/haproxy ]; then
  /usr/sbin/haproxy -c -q -f "$fleet" || fail "haproxy -c rejects the packaged nightjar-door.cfg"
fi
# One host's limit per address, for nftables: there, and as nft reads it where nft is
# installed and may ask the kernel (root). The check loads nothing, and runs in a network
# namespace of its own all the same, so that it cannot touch the machine's rules.
limits=$doc/examples/nightjar-door.nft
[ -f "$limits" ] || fail "the package has no examples/nightjar-door.nft"
if [ -x /usr/sbin/nft ] && [ "$(id -u)" = 0 ]; then
  unshare --net /usr/sbin/nft -c -f "$limits" || fail "nft -c rejects the packaged nightjar-door.nft"
fi
# The telnet door's systemd units: there, the service running the packaged reader in login's
# place, and both as systemd reads them where systemd-analyze is installed (the manual pages
# they point to are not looked up: the package's own is not installed here).
socket=$doc/examples/nightjar-telnet.socket
service=$doc/examples/nightjar-telnet@.service
[ -f "$socket" ] || fail "the package has no examples/nightjar-telnet.socket"
[ -f "$service" ] || fail "the package has no examples/nightjar-telnet@.service"
grep -q '^ExecStart=-/usr/sbin/telnetd -h -E "/usr/bin/nightjar -h %%h -p"$' "$service" ||
  fail "the packaged nightjar-telnet@.service does not run the packaged /usr/bin/nightjar"
if command -v systemd-analyze >/dev/null 2>&1 && [ -x /usr/sbin/telnetd ]; then
  mkdir "$scratch/units"
  cp "$socket" "$service" "$scratch/units/"
  (cd "$scratch/units" && systemd-analyze verify --man=no ./nightjar-telnet.socket \
    ./nightjar-telnet@.service ./nightjar-telnet@1.service) ||
    fail "systemd-analyze verify finds fault with the packaged telnet units"
  echo "systemd-analyze verify: the telnet units are sound"
else
  echo "skipped: systemd-analyze verify of the telnet units: needs systemd and inetutils-telnetd"
fi
echo "checked $deb"
