#!/bin/sh
# Every relative link of README.md, docs/*.md and the labs' READMEs leads somewhere: the file it names exists, and
# the section after its `#`, if any, is a heading of that file as a repository page anchors it
# (lower case, punctuation dropped, spaces as hyphens). Pages move and sections are renamed;
# a link left behind fails here rather than in a reader's browser.
# Usage: links_resolve.sh SOURCE_DIR
set -eu
root=$1
fail=0

# The anchors of a Markdown file's headings, one a line (headings inside code blocks skipped).
anchors() {
  awk '/^```/ { code = !code; next } !code && /^#+ / { sub(/^#+ /, ""); print }' "$1" |
    tr 'A-Z' 'a-z' | sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}

for page in "$root/README.md" "$root"/docs/*.md "$root"/labs/README.md "$root"/labs/*/README.md \
  "$root"/bench/README.md; do
  dir=$(dirname "$page")
  # Each link target of the page: ](target) outside code blocks and code spans, no scheme.
  links=$(awk '/^```/ { code = !code; next } !code' "$page" | sed 's/`[^`]*`//g' |
    grep -o '](\([^)[:space:]]*\))' | sed -e 's/^](//' -e 's/)$//' | grep -v '^[a-z]*:' || true)
  for link in $links; do
    path=${link%%#*}
    target=$page
    [ -z "$path" ] || target=$dir/$path
    if [ ! -e "$target" ]; then
      echo "${page#"$root"/}: $link: no such file" >&2
      fail=1
      continue
    fi
    case $link in
    *#*)
      section=${link#*#}
      if ! anchors "$target" | grep -qx -- "$section"; then
        echo "${page#"$root"/}: $link: no such section" >&2
        fail=1
      fi
      ;;
    esac
  done
done
exit $fail
