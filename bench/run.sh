#!/usr/bin/env bash
# Measures zem against its anchors and regenerates docs/PERFORMANCE.md. The one command:
#   bench/run.sh                 (BENCH_QUICK=1 for fewer runs, BENCH_ROUNDS=N for more rounds)
# BENCH_ONLY="section: label|..." measures only those figures and keeps every other row of the
# previous run (bench/results.json), the document saying which run each row comes from.
# Measures zem as the package ships it: a Release build, stripped (a copy of $ZEM when set,
# else of build-release/zem, configured and built here as scripts/build.sh does). Installs its
# Debian tools with bench/deps.sh. Serves generated replies with nginx on 127.0.0.1 (python3
# when nginx is missing). The HTTPS figure trusts a test CA "the way the system store is": in
# a private mount namespace the script lays a copy of /etc/ssl/certs with the CA added (in the
# bundle and as a hashed link) over the real one, which stays untouched; where no namespace
# can be made, zem is pointed at that copy with SSL_CERT_DIR.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
http_port="${BENCH_HTTP_PORT:-18080}"
https_port="${BENCH_HTTPS_PORT:-18443}"

if [ -z "${ZEM_BENCH_INNER:-}" ]; then
  bash "$here/deps.sh"
  if [ -z "${ZEM:-}" ]; then
    ZEM="$repo/build-release/zem"
    cmake -S "$repo" -B "$repo/build-release" -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_TESTS=OFF >/dev/null
    cmake --build "$repo/build-release" -j"$(nproc)" --target zem
  fi
  export ZEM="$(realpath "$ZEM")"
  export ZEM_BENCH_INNER=1
  if unshare -m --propagation private true 2>/dev/null; then
    exec unshare -m --propagation private bash "$0" "$@"
  fi
  echo "bench: no private mount namespace here; the test CA is trusted through SSL_CERT_DIR" >&2
  export ZEM_BENCH_NO_NAMESPACE=1
fi

# shellcheck source=bench/scratch.sh
. "$here/scratch.sh" zem-bench
chmod 755 "$work"

echo "bench: generating replies in $work/data" >&2
python3 "$here/gen.py" "$work/data"
g++ -O2 -o "$work/hello" "$here/hello.cpp" -lcurl
strip -o "$work/zem" "$ZEM"
export ZEM_BUILT_FROM="$ZEM" ZEM="$work/zem"

tls=""
if [ -z "${ZEM_BENCH_NO_TLS:-}" ]; then
  (
    cd "$work"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 7 -subj "/CN=zem bench CA" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=127.0.0.1" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' >server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 7 \
      -extfile server.ext 2>/dev/null
    cp -a /etc/ssl/certs certs
    cp ca.pem certs/zem-bench-ca.pem
    ln -s zem-bench-ca.pem "certs/$(openssl x509 -hash -noout -in ca.pem).0"
    cat ca.pem >>certs/ca-certificates.crt
  )
  if [ -z "${ZEM_BENCH_NO_NAMESPACE:-}" ]; then
    mount --bind "$work/certs" /etc/ssl/certs
    bundle=/etc/ssl/certs/ca-certificates.crt
  else
    export SSL_CERT_DIR="$work/certs"
    bundle="$work/certs/ca-certificates.crt"
  fi
  tls=1
fi

if command -v nginx >/dev/null; then
  server_name="nginx $(nginx -v 2>&1 | sed 's/.*\///')"
  mkdir -p "$work/nginx"
  cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  types { }
  default_type application/json;
  sendfile on;
  server {
    listen 127.0.0.1:$http_port;
    ${tls:+listen 127.0.0.1:$https_port ssl;}
    ${tls:+ssl_certificate $work/server.pem;}
    ${tls:+ssl_certificate_key $work/server.key;}
    root $work/data;
    # A reply per path and raw query: api/order?pageIndex=0 is the file "api/order@pageIndex=0".
    location / { try_files "\$uri@\$args" =404; }
  }
}
CONF
  nginx -p "$work/nginx" -c "$work/nginx.conf" &
  server_pid=$!
else
  server_name="python3 http.server (slower than nginx: a few ms per request)"
  if [ -n "$tls" ]; then
    python3 "$here/serve.py" "$work/data" "$http_port" "$https_port" "$work/server.pem" "$work/server.key" &
  else
    python3 "$here/serve.py" "$work/data" "$http_port" &
  fi
  server_pid=$!
fi
for _ in $(seq 50); do
  curl -sf -o /dev/null "http://127.0.0.1:$http_port/api/unit/7" && break
  sleep 0.1
done
curl -sf -o /dev/null "http://127.0.0.1:$http_port/api/unit/7" || { echo "bench: the server did not start" >&2; exit 1; }

printf 'host: http://127.0.0.1:%s\ntoken: bench\n' "$http_port" >"$work/http.yaml"
printf 'host: https://127.0.0.1:%s\ntoken: bench\n' "$https_port" >"$work/https.yaml"

export HELLO="$work/hello" DATA="$work/data" OUT="$work" SERVER_NAME="$server_name" PREVIOUS="$here/results.json"
export HTTP_URL="http://127.0.0.1:$http_port" CONF_HTTP="$work/http.yaml"
if [ -n "$tls" ]; then
  export HTTPS_URL="https://127.0.0.1:$https_port" CONF_HTTPS="$work/https.yaml"
  export BUNDLE="$bundle"
fi
cd "$work"
python3 "$here/measure.py"
python3 "$here/report.py" "$work" "$repo/docs/PERFORMANCE.md"
cp "$work/results.json" "$here/results.json"
echo "bench: wrote docs/PERFORMANCE.md" >&2
