#!/usr/bin/env bash
# The built program against the stand-in backend: a saved session and delivery saved as
# enabled (card style) for its account, so that at start the saved-delivery recovery confirms
# the account and enables delivery, and the engine asks for a placement. The stand-in answers
# that "reserve" with 401 and the token refresh that follows with 400: the reserve must then
# fail with "invalid_session", which the engine sends to the workspace as the message of an
# "engine" event. The events are read with gdb (a breakpoint on emit_engine_event), since no
# page of the workspace shows them yet. logind is a python3-dbusmock stand-in (an active,
# unlocked session) and xdotool keeps the pointer moving, so the engine finds the computer in
# use.
#
# usage: testing/program/refused_grant.sh [build folder]   (default build/debug)
# The build must be configured for the stand-in as scripts/run does (ORVANE_BACKEND_URL an
# https origin on 127.0.0.1, ORVANE_PUBLISHABLE_KEY, ORVANE_EXTRA_ROOTS_PEM the stand-in's CA
# in its --tls-dir) and the program built. Runs in a private session bus, keyring and display,
# with a home folder of its own; starts the stand-in when none answers on that port. Prints
# what it saw; exits 0 once an engine message was "invalid_session" (within 60 s).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build/debug}
if [ -z "${ORVANE_REFUSED_GRANT_SESSION:-}" ]; then
  exec env ORVANE_REFUSED_GRANT_SESSION=1 dbus-run-session -- \
    xvfb-run -a -s "-screen 0 1440x900x24 -nolisten tcp" "$0" "$@"
fi

setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
base=$(setting ORVANE_BACKEND_URL)
key=$(setting ORVANE_PUBLISHABLE_KEY)
ca=$(setting ORVANE_EXTRA_ROOTS_PEM)
program="$build/orvane"
if [[ ! "$base" =~ ^https://127\.0\.0\.1:[0-9]+$ ]] || [ -z "$key" ] || [ ! -f "$ca" ]; then
  echo "refused_grant: $build is not configured for the stand-in (see scripts/run)" >&2
  exit 2
fi
[ -x "$program" ] || { echo "refused_grant: build the program first: $program" >&2; exit 2; }

work=$(mktemp -d /tmp/orvane-refused-grant-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

backend() { # method path [JSON body]
  curl -sS --fail --cacert "$ca" -X "$1" -H 'content-type: application/json' \
    ${3:+--data "$3"} "$base$2"
}

if ! backend GET /__control/log >/dev/null 2>&1; then
  node testing/backend/server.mjs --tls-dir "$(dirname "$ca")" --port "${base##*:}" \
    --publishable-key "$key" >"$work/stand-in.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q '"port"' "$work/stand-in.out" && break; sleep 0.1; done
fi
backend POST /__control/reset >/dev/null

# A home of its own: the keyring, the data folder and the program's other files live in it.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run" NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf 'orvane-refused-grant' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >/dev/null 2>&1 &
pids+=($!)
# Asked only once it owns its name, so that the bus does not start another, locked one.
for _ in $(seq 100); do
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets | grep -q true && break
  sleep 0.1
done
for _ in $(seq 100); do
  gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
    --method org.freedesktop.Secret.Service.ReadAlias default | grep -q collection && break
  sleep 0.1
done

# logind, on the session bus standing in for the system bus.
export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
/usr/bin/python3 -m dbusmock --template logind >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.login1 | grep -q true && break
  sleep 0.1
done
gdbus call --session --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
  --method org.freedesktop.DBus.Mock.AddSession auto seat0 "$(id -u)" tester true >/dev/null
(while sleep 1; do xdotool mousemove_relative -- 1 1 >/dev/null 2>&1; done) &
pids+=($!)

# A session of the stand-in, saved as the program saves it, good for another hour.
session=$(backend POST /__control/session '{}')
field() { node -e 'console.log(JSON.parse(process.argv[1])[process.argv[2]])' "$session" "$1"; }
session_text=$(node -e 'const [a, r, u] = process.argv.slice(1);
  const expires_at = Math.floor(Date.now() / 1000) + 3600;
  console.log(JSON.stringify({access_token: a, refresh_token: r, expires_at, project_url: u}))' \
  "$(field access_token)" "$(field refresh_token)" "$base")
/usr/bin/python3 - "$session_text" <<'PYTHON'
import sys
import gi
gi.require_version("Secret", "1")
from gi.repository import Secret
schema = Secret.Schema.new("com.orvane.desktop.Secret", Secret.SchemaFlags.DONT_MATCH_NAME,
                           {"service": Secret.SchemaAttributeType.STRING,
                            "account": Secret.SchemaAttributeType.STRING})
attributes = {"service": "com.orvane.desktop", "account": "supabase-session"}
if not Secret.password_store_sync(schema, attributes, Secret.COLLECTION_DEFAULT, "orvane session",
                                  sys.argv[1], None):
    sys.exit("refused_grant: the session could not be put in the keyring")
PYTHON

# Delivery saved as enabled for that account, so the recovery runs at start.
folder="$XDG_DATA_HOME/com.orvane.desktop"
mkdir -p "$folder" && chmod 700 "$folder"
printf '{"device_id": "%s", "account_id": "%s", "preferences": {"enabled": true, "mode": "card"}}\n' \
  "$(cat /proc/sys/kernel/random/uuid)" "$(field user_id)" >"$folder/production-preferences.json"
backend POST /__control/faults '{"route": "/functions/v1/api", "action": "reserve",
  "status": 401, "body": {"error": "invalid_session"}}' >/dev/null
backend POST /__control/faults \
  '{"route": "/auth/v1/token", "status": 400, "body": {"error_code": "refresh_token_not_found"}}' \
  >/dev/null

# The program under gdb, which prints every engine message as it is sent (the engine's own
# waiting reasons too) and ends the program when it is itself ended (cleanup).
# At the very entry, so the text is where the calling convention puts it whatever the
# optimisation: its length in rsi, its bytes at rdx. Named by its linkage name, which the symbol
# table holds also in a build without debug information.
entry=$(nm "$program" | sed -n 's/^[0-9a-f]* T \(_ZN6orvane5shell17emit_engine_event.*\)$/\1/p')
[ -n "$entry" ] || { echo "refused_grant: $program has no emit_engine_event" >&2; exit 2; }
printf 'set pagination off\nset breakpoint pending on\nbreak *%s\n' "$entry" >"$work/gdb.commands"
cat >>"$work/gdb.commands" <<'GDB'
commands
silent
eval "printf \"engine message: %%.%lus\\n\", (const char*) $rdx", (unsigned long) $rsi
continue
end
run
GDB
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
gdb -batch -nx -x "$work/gdb.commands" --args "$program" >"$work/gdb.out" 2>&1 &
pids+=($!)
messages() { sed -n 's/^engine message: //p' "$work/gdb.out"; }
for _ in $(seq 600); do
  messages | grep -qx invalid_session && break
  sleep 0.1
done

echo "token endpoint: $(backend GET '/__control/log?route=/auth/v1/token' | node -e '
  const {entries} = JSON.parse(require("fs").readFileSync(0, "utf8"));
  console.log(entries.map((e) => `${e.query.grant_type} ${e.status}`).join(", ") || "not asked")')"
echo "actions: $(backend GET '/__control/log?route=/functions/v1/api' | node -e '
  const {entries} = JSON.parse(require("fs").readFileSync(0, "utf8"));
  const calls = entries.map((e) => `${e.action ?? "(scripted)"} ${e.status}`);
  console.log(calls.join(", ") || "none")')"
echo "diagnostic log:"
sed 's/^/  /' "$folder/delivery.log" 2>/dev/null || echo "  (none)"
echo "engine messages:"
messages | sed 's/^/  /'
messages | grep -qx invalid_session
