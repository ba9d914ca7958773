#!/usr/bin/env bash
# End to end on a private X display and a private session bus: one VornTerm per session, URLs
# handed over by later launches, SSH links logging in to a private sshd, wrong-typed calls refused,
# SIGTERM leaving no shell behind, the window frame surviving a restart, and a start with no
# window. Exit 77 (skipped) without Xvfb, xdotool, dbus-run-session or the OpenSSH server.
set -euo pipefail
vornterm=$1
writeVault=$2
if [ -z "${VORNTERM_E2E_INSIDE:-}" ]; then
  for tool in xvfb-run xdotool dbus-run-session dbus-send xwininfo xprop ss ssh-keygen /usr/sbin/sshd; do
    command -v "$tool" >/dev/null || { echo "$tool not installed: skipped"; exit 77; }
  done
  /usr/bin/python3 -c 'import dbus' 2>/dev/null || { echo "python3-dbus not installed: skipped"; exit 77; }
  export VORNTERM_E2E_INSIDE=1
  exec xvfb-run -a -s '-screen 0 1280x800x24' dbus-run-session -- "$0" "$@"
fi

root=$(mktemp -d)
first=""
sshd=""
cleanup() {
  [ -n "$first" ] && kill -KILL "$first" 2>/dev/null || true
  if [ -n "$sshd" ]; then
    kill $(pgrep -P "$sshd") "$sshd" 2>/dev/null || true
  fi
  rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/home" "$root/run" && chmod 0700 "$root/run"
export HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_CONFIG_HOME="$root/home/.config"
export XDG_DATA_HOME="$root/home/.local/share" QT_QPA_PLATFORM=xcb SHELL=/bin/sh
unset SSH_CONNECTION SSH_CLIENT SSH_TTY
title='VornTerm — by Marowen'

fail() { echo "FAIL: $*"; exit 1; }
# Polls a command for up to 10 s.
waitFor() { for _ in $(seq 100); do if eval "$1"; then return 0; fi; sleep 0.1; done; return 1; }
shells() { pgrep -P "$first" | wc -l; }
ownsName() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:com.marowen.vornterm 2>/dev/null | grep -q 'boolean true'
}
startFirst() {
  "$vornterm" "$@" >"$root/first.log" 2>&1 &
  first=$!
  waitFor ownsName || fail "the first instance never owned its bus name"
  waitFor '[ "$(shells)" -ge 1 ]' || fail "no first shell"
}
stopFirst() {
  kill -TERM "$first"
  waitFor '! kill -0 $first 2>/dev/null' || fail "SIGTERM did not end VornTerm"
  wait "$first" || fail "VornTerm exited with $? after SIGTERM"
  first=""
}
windowId() { xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1; }
# A private sshd on loopback; ssh reads ~/.ssh from the password database rather than $HOME, so
# SSH panes run a client wrapper that carries the test key and a known-hosts file of its own.
startSSHServer() {
  local dir="$root/sshd"
  mkdir -p "$dir"
  ssh-keygen -q -t ed25519 -N '' -f "$dir/hostkey"
  ssh-keygen -q -t ed25519 -N '' -f "$dir/client"
  cp "$dir/client.pub" "$dir/authorized_keys"
  sshPort=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat >"$dir/sshd_config" <<EOF
Port $sshPort
ListenAddress 127.0.0.1
HostKey $dir/hostkey
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
# A plain shell, so the account's startup files cannot slow or change the session: bash run by
# sshd reads ~/.bashrc even for a command unless SHLVL says it is nested.
ForceCommand exec /bin/sh -i
SetEnv SHLVL=1
EOF
  cat >"$dir/client_config" <<EOF
Host *
  IdentityFile $dir/client
  IdentitiesOnly yes
  UserKnownHostsFile $dir/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking accept-new
EOF
  printf '#!/bin/sh\nexec /usr/bin/ssh -F "%s" "$@"\n' "$dir/client_config" >"$dir/ssh-client"
  chmod +x "$dir/ssh-client"
  export VORNTERM_SSH_EXECUTABLE="$dir/ssh-client"
  mkdir -p -m0755 /run/sshd 2>/dev/null || true
  /usr/sbin/sshd -t -f "$dir/sshd_config" || fail "the test sshd configuration is refused"
  /usr/sbin/sshd -D -f "$dir/sshd_config" -e 2>"$dir/sshd.log" &
  sshd=$!
  waitFor 'ss -ltnH "sport = :$sshPort" | grep -q .' || fail "sshd did not listen: $(cat "$dir/sshd.log")"
  sshURL="vornterm://ssh?host=127.0.0.1&port=$sshPort&user=$(id -un)"
}
logins() { grep -c 'Accepted publickey' "$root/sshd/sshd.log" || true; }
# Waits for login number $1, then types a command into the focused pane and waits for the file
# the remote shell writes: the pane itself reached the remote prompt.
sshPaneLogsIn() {
  waitFor '[ "$(logins)" -ge '"$1"' ]' ||
    fail "SSH pane $1 never logged in: $(tail -5 "$root/sshd/sshd.log")"
  xdotool windowactivate --sync "$(windowId)" 2>/dev/null || xdotool windowfocus --sync "$(windowId)"
  # Only a shell reached over ssh knows SSH_CONNECTION (unset for the local shells above).
  answer="$root/remote-$1"
  xdotool type --delay 10 "echo remote-\$((6*7))-\${SSH_CONNECTION%% *} >'$answer'
"
  waitFor '[ "$(cat "$answer" 2>/dev/null)" = remote-42-127.0.0.1 ]' ||
    fail "the remote shell of SSH pane $1 ran no typed command: $(cat "$answer" 2>&1)"
}
frame() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x","y","w"x"h}'; }

startSSHServer # before the first launch: the wrapper is chosen when VornTerm starts

echo "== a later launch hands its URLs to the first and exits"
startFirst
waitFor '[ -n "$(windowId)" ]' || fail "no studio window"
[ "$(shells)" -eq 1 ] || fail "expected one shell, have $(shells)"
started=$(date +%s%N)
"$vornterm" vornterm://local || fail "the second launch exited with $?"
elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$elapsed" -lt 1000 ] || fail "the second launch took ${elapsed} ms"
waitFor '[ "$(shells)" -eq 2 ]' || fail "no new local tab (shells: $(shells))"

echo "== the menu's shortcuts reach the studio (Ctrl+Shift+T: new local shell tab)"
xdotool windowactivate --sync "$(windowId)" 2>/dev/null || xdotool windowfocus --sync "$(windowId)"
xdotool key ctrl+shift+t
waitFor '[ "$(shells)" -eq 3 ]' || fail "Ctrl+Shift+T opened no tab (shells: $(shells))"
"$vornterm" vornterm://nothing-here # keeps the count below as it was

echo "== an SSH link handed to the first instance opens a pane that logs in"
"$vornterm" "$sshURL" || fail "the SSH launch exited with $?"
waitFor '[ "$(shells)" -eq 4 ]' || fail "no SSH pane (children: $(shells))"
sshPaneLogsIn 1

echo "== unparseable URLs and wrong-typed calls change nothing"
"$vornterm" 'vornterm://nothing-here' 'https://example.com' || fail "junk launch exited with $?"
if dbus-send --session --print-reply --dest=com.marowen.vornterm /com/marowen/vornterm \
     org.freedesktop.Application.Open int32:5 >"$root/wrong.log" 2>&1; then
  fail "a wrong-typed Open was answered without an error"
fi
grep -q 'Error' "$root/wrong.log" || fail "no error reply: $(cat "$root/wrong.log")"
sleep 0.5
[ "$(shells)" -eq 4 ] || fail "junk changed the tabs (shells: $(shells))"
kill -0 "$first" || fail "the first instance died"

echo "== SIGTERM ends every shell and removes the live tile"
wid=$(windowId)
xdotool windowmove "$wid" 77 55 windowsize "$wid" 1000 680
sleep 0.5
saved=$(frame "$wid")
children=$(pgrep -P "$first" | tr '\n' ' ')
stopFirst
for pid in $children; do
  [ ! -e "/proc/$pid" ] || grep -q '^State:.*Z' "/proc/$pid/status" && continue
  fail "shell $pid still runs after SIGTERM"
done
tiles="$XDG_DATA_HOME/Marowen/SuiteTelemetry/LiveTiles"
[ -z "$(ls -A "$tiles" 2>/dev/null)" ] || fail "live tile left behind: $(ls "$tiles")"
grep -q 'gracefully terminated' "$XDG_DATA_HOME/Marowen/VornTerm/logs/vornterm.log" ||
  fail "no termination line in the log"

echo "== the window frame survives a restart"
startFirst
waitFor '[ -n "$(windowId)" ]' || fail "no studio window after restart"
sleep 0.3
[ "$(frame "$(windowId)")" = "$saved" ] || fail "frame $(frame "$(windowId)") is not the saved $saved"
stopFirst

echo "== an SSH link given to the first instance itself logs in too"
startFirst "$sshURL"
waitFor '[ -n "$(windowId)" ]' || fail "no studio window with an SSH link"
waitFor '[ "$(shells)" -eq 2 ]' || fail "no SSH pane next to the first shell (children: $(shells))"
sshPaneLogsIn 2
stopFirst

echo "== starting in the tray only: no window, one shell; a reopen shows it, out of the taskbar"
vault="$XDG_DATA_HOME/Marowen/VornTerm/vault.json"
"$writeVault" "$vault" startInMenuBarOnly hideDockIcon
startFirst
sleep 0.5
[ -z "$(windowId)" ] || fail "a window is mapped although the program starts in the tray"
[ "$(shells)" -eq 1 ] || fail "expected one running shell, have $(shells)"
"$vornterm" || fail "reopen launch exited with $?"
waitFor '[ -n "$(windowId)" ]' || fail "reopen did not show the window"
# The "hide taskbar entry" setting keeps the window out of taskbars and pagers.
waitFor 'xprop -id "$(windowId)" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR' ||
  fail "window not marked skip-taskbar: $(xprop -id "$(windowId)" _NET_WM_STATE)"
xprop -id "$(windowId)" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_PAGER || fail "no skip-pager"
stopFirst

echo "== without a session bus each launch runs on its own and handles its URLs"
DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-bus" "$vornterm" vornterm://local >"$root/nobus.log" 2>&1 &
first=$!
waitFor '[ "$(shells)" -eq 2 ]' || fail "no-bus launch did not open its URL (shells: $(shells))"
stopFirst

echo "== a first instance that never answers: the launch starts on its own after the deadline"
/usr/bin/python3 - "$root/hung.ready" <<'PY' &
import sys, time, dbus
bus = dbus.SessionBus()
bus.request_name("com.marowen.vornterm")
open(sys.argv[1], "w").close()
time.sleep(30)  # owns the name, never reads a message
PY
hung=$!
waitFor '[ -f "$root/hung.ready" ]' || fail "the silent owner did not start"
"$vornterm" vornterm://local >"$root/late.log" 2>&1 &
first=$!
sleep 1.5
[ "$(shells)" -eq 0 ] || fail "started before the deadline"
waitFor '[ "$(shells)" -eq 2 ]' || fail "did not start on its own (shells: $(shells))"
stopFirst
kill "$hung" 2>/dev/null || true
echo "single instance ok"
