#!/bin/sh
# The core (the PC console model, the reader, the screens, the articles and the issue) is built
# unchanged for the terminal and for the browser, and the terminal protocol (key decoder, frame
# encoder, character sets) is as pure, so none of their files may include a host's header:
# neither terminal/ nor web/, nor the POSIX, Linux or emscripten headers only a host may use.
# Usage: core_is_host_free.sh SRC_DIR
set -eu
src=$1
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](terminal/|web/|emscripten|unistd\.h|termios\.h|poll\.h|signal\.h|csignal|fcntl\.h|sys/|pthread\.h)' \
  "$src/console" "$src/reader" "$src/screens" "$src/content" "$src/issue" "$src/protocol" || true)
if [ -n "$found" ]; then
  echo "the core includes a host's header:" >&2
  echo "$found" >&2
  exit 1
fi
echo "the core includes no host header"
