# SPDX-License-Identifier: Unlicense
# Shared by check_desktop.sh and check_deb.sh: what an install puts under its prefix, and the checks that read it.
# shellcheck shell=bash

APP_ID=org.example.Quobble
ICON_SIZES=(16 22 32 48 64 128 256)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The library folder, relative to the prefix, that the build folder $1 installs the window's module under.
install_libdir() {
    sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$1/CMakeCache.txt"
}

# Every file an install holds, relative to the prefix, sorted. Needs LIBDIR (install_libdir).
expected_files() {
    {
        echo bin/quobble
        echo "$LIBDIR/quobble/quobble-window.so"
        echo share/man/man1/quobble.1.gz
        echo "share/dbus-1/interfaces/$APP_ID.Waiting1.xml"
        echo "share/applications/$APP_ID.desktop"
        echo "share/metainfo/$APP_ID.metainfo.xml"
        local size
        for size in "${ICON_SIZES[@]}"; do
            echo "share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
        done
        echo "share/icons/hicolor/scalable/apps/$APP_ID.svg"
        echo share/doc/quobble/copyright
        echo share/doc/quobble/examples/quobble-metrics.service
        echo share/doc/quobble/examples/quobble-metrics.timer
    } | LC_ALL=C sort
}

# check_install_tree ROOT: ROOT is the prefix as it lies on disk (DESTDIR + prefix, or the unpacked package's usr).
check_install_tree() {
    local root=$1
    local found
    found=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
    if [[ $found != "$(expected_files)" ]]; then
        diff <(expected_files) <(echo "$found") >&2 || true
        fail "the installed files under $root differ from the expected list (< expected, > installed)"
    fi
    [[ -x $root/bin/quobble ]] || fail "bin/quobble is not executable"

    # The program runs its commands without Qt's GUI libraries, and finds the window's module where it was installed:
    # without a display, the module is what says so.
    if command -v readelf >/dev/null; then
        ! readelf -d "$root/bin/quobble" | grep -E 'NEEDED.*(Qt6(Gui|Widgets)|libxcb|libX11)' ||
            fail "bin/quobble itself loads the GUI libraries"
    fi
    local said
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/quobble" 2>&1) &&
        fail "the installed quobble started without a display"
    [[ $said == *"graphical display"* ]] || fail "the installed quobble does not load its window: $said"
    [[ $("$root/bin/quobble" --version) == "quobble "* ]] || fail "the installed quobble --version failed"

    # The manual, as man reads it; and the interface other programs look up.
    gzip -t "$root/share/man/man1/quobble.1.gz" || fail "the manual page is not gzipped"
    if command -v groff >/dev/null; then
        local warnings
        warnings=$(gzip -dc "$root/share/man/man1/quobble.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
        [[ -z $warnings ]] || fail "groff warns about the manual page: $warnings"
    fi
    [[ $(gzip -dc "$root/share/man/man1/quobble.1.gz" | sed -n 3p) == '.TH QUOBBLE 1 '*'"Quobble '[0-9]* ]] ||
        fail "the manual page's heading carries no version"
    grep -q '<interface name="org.example.Quobble.Waiting1">' "$root/share/dbus-1/interfaces/$APP_ID.Waiting1.xml" ||
        fail "the installed bus interface is not org.example.Quobble.Waiting1"

    # The names that tie the menu entry, the software-centre record and the icons together.
    local desktop=$root/share/applications/$APP_ID.desktop
    local metainfo=$root/share/metainfo/$APP_ID.metainfo.xml
    grep -qx 'Exec=quobble' "$desktop" || fail "the desktop entry does not start the installed quobble"
    grep -qx "Icon=$APP_ID" "$desktop" || fail "the desktop entry does not name the installed icon $APP_ID"
    grep -q "<id>$APP_ID</id>" "$metainfo" || fail "the metainfo id is not $APP_ID"
    grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $APP_ID.desktop"

    # Each themed PNG is a PNG of the size its folder promises (width and height are bytes 16 to 23, big-endian).
    local size png
    for size in "${ICON_SIZES[@]}"; do
        png=$root/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
        [[ $(od -An -tx1 -N8 "$png" | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$png is not a PNG"
        local -a header
        read -r -a header < <(od -An -tu1 -j16 -N8 "$png")
        local width=$(((header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3]))
        local height=$(((header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7]))
        [[ $width == "$size" && $height == "$size" ]] || fail "$png is ${width}x${height}, not ${size}x${size}"
    done
    grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$APP_ID.svg" || fail "the scalable icon is not SVG"

    # The licence as Debian's machine-readable copyright file states it, and as the software centre shows it.
    local copyright=$root/share/doc/quobble/copyright
    head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file is not in Debian's machine-readable format"
    grep -qx 'License: Unlicense' "$copyright" || fail "the copyright file does not name the Unlicense"
    grep -q '<project_license>Unlicense</project_license>' "$metainfo" ||
        fail "the metainfo's project licence is not the Unlicense"
}

# validate_desktop_files ROOT: the freedesktop validators' verdicts; returns 77 when they are not installed.
validate_desktop_files() {
    local root=$1
    local missing=()
    command -v desktop-file-validate >/dev/null || missing+=("desktop-file-validate (desktop-file-utils)")
    command -v appstreamcli >/dev/null || missing+=("appstreamcli (appstream)")
    if ((${#missing[@]})); then
        echo "SKIP: validation needs ${missing[*]}; install them (scripts/test.sh does) to run it"
        return 77
    fi
    desktop-file-validate "$root/share/applications/$APP_ID.desktop" || fail "desktop-file-validate rejects the entry"
    appstreamcli validate --no-net "$root/share/metainfo/$APP_ID.metainfo.xml" ||
        fail "appstreamcli rejects the metainfo"
    # The tree check also finds the desktop entry and the icons the metainfo refers to.
    appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"
}

# keep_install_manifest BUILD_DIR SCRATCH: installing from a build folder rewrites its install_manifest.txt, the list
# the README's uninstall steps read; put the user's list back, and remove SCRATCH, when the check ends.
keep_install_manifest() {
    kept_manifest=$1/install_manifest.txt
    kept_scratch=$2
    had_manifest=0
    if [[ -e $kept_manifest ]]; then
        cp -p "$kept_manifest" "$kept_scratch/install_manifest.saved"
        had_manifest=1
    fi
    trap restore_install_manifest EXIT
}

restore_install_manifest() {
    if ((had_manifest)); then
        cp -p "$kept_scratch/install_manifest.saved" "$kept_manifest"
    else
        rm -f "$kept_manifest"
    fi
    rm -rf "$kept_scratch"
}
