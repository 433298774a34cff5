#!/bin/sh
# SPDX-License-Identifier: Unlicense
# Runs a test program on a private session bus of its own, so it never meets the desktop's; exit 77 (skipped) where
# dbus-run-session is missing.
command -v dbus-run-session >/dev/null || { echo "SKIP: needs dbus-run-session (package dbus-daemon)"; exit 77; }
exec dbus-run-session -- "$@"
