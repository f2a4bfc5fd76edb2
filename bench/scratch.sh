# Sourced by the benchmark scripts: a scratch folder in $work and the reply server whose process
# id the script puts in $server_pid, both gone when the script ends, however it ends.
work="$(mktemp -d "/tmp/${1:-zem-bench}.XXXXXX")"
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
