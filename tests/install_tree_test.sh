#!/usr/bin/env bash
# The install tree as `cmake --install` lays it out under DESTDIR, checked as a user or a
# distribution would: the files in place, the validators clean, the manual pages rendering,
# and --help, the manual page and the bash completion naming the same options.
#   install_tree_test.sh install CMAKE BUILD_DIR TREE
#   install_tree_test.sh files|desktop|appstream|man|options|settings TREE
# Exit status 77 is a skip (a tool is not installed here), with the reason on standard output.
set -euo pipefail
export LC_ALL=C.UTF-8

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
have() { command -v "$1" >/dev/null 2>&1; }

step=$1
shift
if [[ $step == install ]]; then
  cmake=$1 build=$2 tree=$3
  rm -rf "$tree"
  DESTDIR="$tree" "$cmake" --install "$build" --prefix /usr >/dev/null
  exit 0
fi
tree=$1
usr=$tree/usr
cli=$usr/bin/sparkburn-cli
pages=(sparkburn sparkburn-cli)

# The page as a reader sees it, one long line per paragraph so no option is hyphenated.
rendered() {
  local page=$usr/share/man/man1/$1.1.gz
  if have man; then
    MANWIDTH=250 MANROFFOPT='-rHY=0' man -l "$page" 2>/dev/null
  elif have groff; then
    zcat "$page" | groff -k -man -Tutf8 -rHY=0 -rLL=250n -P-cbou
  else
    # the source with its requests and font changes taken out
    zcat "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/^\.[A-Za-z]* *//'
  fi
}

options_of() { grep -oE -- '--[a-z]+(-[a-z]+)*' | sort -u; }

case $step in
  files)
    for file in bin/sparkburn bin/sparkburn-cli \
                share/applications/sparkburn.desktop \
                share/icons/hicolor/scalable/apps/sparkburn.svg \
                share/metainfo/org.sparkburn.sparkburn.metainfo.xml \
                share/man/man1/sparkburn.1.gz share/man/man1/sparkburn-cli.1.gz \
                share/bash-completion/completions/sparkburn-cli \
                share/doc/sparkburn/copyright share/doc/sparkburn/changelog.gz; do
      [[ -f $usr/$file ]] || fail "missing /usr/$file"
    done
    for program in sparkburn sparkburn-cli; do
      [[ -x $usr/bin/$program ]] || fail "/usr/bin/$program is not executable"
    done
    version=$("$cli" --version | head -n 1)
    [[ $version == "sparkburn-cli "* ]] || fail "the installed sparkburn-cli says '$version'"
    # sparkburn-cli links no Qt; its pictures module, installed beside it, links Qt Gui and is
    # found from the installed program: a 2 x 2 bitmap (24 bpp, black at the bottom left) and
    # its preview
    module=$(find "$usr/lib" -name sparkburn-cli-pictures.so)
    [[ -n $module && ! -x $module ]] || fail "no pictures module, or an executable one: '$module'"
    if have readelf; then
      needed=$(readelf -d "$cli" | grep NEEDED || true)
      ! grep -q 'libQt' <<<"$needed" || fail "the installed sparkburn-cli links Qt: $needed"
      readelf -d "$module" | grep -q 'NEEDED.*libQt6Gui' || fail "the module links no Qt Gui"
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    header='BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\2\0\0\0\2\0\0\0\1\0\x18\0\0\0\0\0\x10\0\0\0'
    printf "$header"'\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0''\0\0\0\xff\xff\xff\0\0''\xff\xff\xff\xff\xff\xff\0\0' \
      >"$work/two.bmp"
    "$cli" --preview "$work/two.png" "$work/two.bmp" >"$work/two.nc" 2>"$work/err" ||
      fail "the installed sparkburn-cli --preview: $(cat "$work/err")"
    [[ $(head -c 8 "$work/two.png" | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] ||
      fail "the installed sparkburn-cli wrote no PNG preview"
    # what the menu entry names is what was installed
    grep -qx 'Exec=sparkburn %f' "$usr/share/applications/sparkburn.desktop" || fail "Exec"
    grep -qx 'Icon=sparkburn' "$usr/share/applications/sparkburn.desktop" || fail "Icon"
    grep -q '<launchable type="desktop-id">sparkburn.desktop</launchable>' \
      "$usr/share/metainfo/org.sparkburn.sparkburn.metainfo.xml" || fail "launchable"
    ;;
  desktop)
    have desktop-file-validate || skip "desktop-file-validate is not installed (desktop-file-utils)"
    out=$(desktop-file-validate "$usr/share/applications/sparkburn.desktop" 2>&1)
    [[ -z $out ]] || fail "desktop-file-validate: $out"
    ;;
  appstream)
    have appstreamcli || skip "appstreamcli is not installed (appstream)"
    appstreamcli validate-tree --no-net --pedantic "$tree" ||
      fail "appstreamcli validate-tree"
    ;;
  man)
    have man || have groff || skip "neither man nor groff is installed"
    for page in "${pages[@]}"; do
      text=$(rendered "$page")
      for section in NAME SYNOPSIS DESCRIPTION "SEE ALSO"; do
        grep -q "^$section" <<<"$text" || fail "$page(1) shows no $section"
      done
      if have groff; then
        warnings=$(zcat "$usr/share/man/man1/$page.1.gz" | groff -k -man -Tutf8 -ww -z 2>&1)
        [[ -z $warnings ]] || fail "$page(1): $warnings"
      fi
    done
    grep -q "^EXIT STATUS" <<<"$(rendered sparkburn-cli)" || fail "sparkburn-cli(1): EXIT STATUS"
    grep -q "^EXAMPLES" <<<"$(rendered sparkburn-cli)" || fail "sparkburn-cli(1): EXAMPLES"
    ;;
  options)
    help=$("$cli" --help)
    from_help=$(options_of <<<"$help")
    from_page=$(rendered sparkburn-cli | options_of)
    [[ $from_help == "$from_page" ]] ||
      fail "--help and the manual page name different options:
$(diff <(echo "$from_help") <(echo "$from_page"))"
    # every exit status of the help is in the page's EXIT STATUS section
    statuses=$(sed -n '/^Exit status:/,$p' <<<"$help" | grep -o '^  [0-9]\+' | tr -d ' ')
    [[ -n $statuses ]] || fail "--help lists no exit status"
    section=$(rendered sparkburn-cli | sed -n '/^EXIT STATUS$/,/^[A-Z][A-Z ]*$/p')
    for status in $statuses; do
      grep -qE "^ *$status\b" <<<"$section" || fail "exit status $status is not in the page"
    done
    # the completion offers the same options
    completed=$(bash -c 'source "$1"; COMP_WORDS=(sparkburn-cli --); COMP_CWORD=1
                         _sparkburn_cli; printf "%s\n" "${COMPREPLY[@]}"' _ \
                  "$usr/share/bash-completion/completions/sparkburn-cli" | sort -u)
    [[ $from_help == "$completed" ]] ||
      fail "--help and the bash completion name different options:
$(diff <(echo "$from_help") <(echo "$completed"))"
    ;;
  settings)
    # The tree stands in for /usr: the window run from it, by whoever runs the tests (root
    # too), and closed as a window manager closes it, saves into the user's folder alone.
    [[ -x $usr/bin/sparkburn ]] || skip "the window is not built (SPARKBURN_WINDOW=OFF)"
    have xvfb-run || skip "xvfb-run is not installed (xvfb)"
    have python3 || skip "python3 is not installed"
    python3 -c 'import ctypes.util, sys; sys.exit(not ctypes.util.find_library("X11"))' ||
      skip "libX11 is not installed (libx11-6)"
    closer=$(dirname "$0")/closewindow.py
    config=$(mktemp -d)
    trap 'rm -rf "$config"' EXIT
    rm -f "$usr/bin/pref.ini"
    # Under X, Qt opens the session bus, and libdbus leaves one block of its own (1 KiB)
    # allocated at exit; in a LeakSanitizer build that library's blocks are not counted.
    printf 'leak:libdbus-1.so\n' >"$config/lsan.supp"
    export LSAN_OPTIONS="suppressions=$config/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    # a display number of its own, as far as it goes, beside other X servers starting now
    XDG_CONFIG_HOME=$config xvfb-run -a -n $((100 + RANDOM % 800)) bash -c \
      '"$1" & window=$!; python3 "$2" 60 || { kill "$window"; exit 1; }; wait "$window"' \
      _ "$usr/bin/sparkburn" "$closer" </dev/null || fail "the window did not start and close"
    [[ -f $config/sparkburn/pref.ini ]] || fail "no pref.ini in \$XDG_CONFIG_HOME/sparkburn"
    [[ ! -e $usr/bin/pref.ini ]] || fail "the window wrote pref.ini beside itself in $usr/bin"
    ;;
  *)
    fail "unknown step $step"
    ;;
esac
