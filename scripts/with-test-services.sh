#!/usr/bin/env bash
# Runs a command with the services the tests talk to: a private D-Bus session with an unlocked
# keyring, a throwaway HOME and runtime directory, and no display. Tests that need an sshd start
# their own on 127.0.0.1.
set -euo pipefail

runtime=$(mktemp -d)
chmod 0700 "$runtime"
home=$(mktemp -d)
trap 'rm -rf "$runtime" "$home"' EXIT

export XDG_RUNTIME_DIR="$runtime"
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CONFIG_HOME="$home/.config"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
  exec dbus-run-session -- sh -c '
    echo -n vornterm-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
    exec "$@"' sh "$@"
fi
exec "$@"
