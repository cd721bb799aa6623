#!/usr/bin/env bash
# Runs tervalo-dienst over TLS on loopback with a throw-away CA, for a first look
# (make serve; make demo builds the widget to trust that CA).
#
#   tools/dienst/serve.sh BUILD_DIR PORT [MOSQUE_DIR]
#
# Makes BUILD_DIR/tls/{ca.pem,server.pem,server.key} afresh at every start (the CA's
# key is thrown away at once) and serves MOSQUE_DIR (default: the example mosques
# the build wrote into BUILD_DIR/voorbeeldmoskeeen) on https://127.0.0.1:PORT.
# Ctrl-C stops the service.
set -euo pipefail
build="$1"
port="$2"
moskeeen="${3:-$build/voorbeeldmoskeeen}"
tls="$build/tls"
mkdir -p "$tls"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/openssl.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = Tervalo make serve CA
[v3_ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 -new "${ec[@]}" -keyout "$tmp/ca.key" -out "$tmp/ca.pem" -days 30 \
  -config "$tmp/openssl.cnf" -extensions v3_ca 2>/dev/null
openssl req -new "${ec[@]}" -keyout "$tmp/server.key" -out "$tmp/server.csr" \
  -config "$tmp/openssl.cnf" -subj "/CN=localhost" 2>/dev/null
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -CAcreateserial \
  -days 30 -extfile "$tmp/openssl.cnf" -extensions server -out "$tmp/server.pem" 2>/dev/null
install -m 600 "$tmp/server.key" "$tls/server.key"
install -m 644 "$tmp/server.pem" "$tls/server.pem"
install -m 644 "$tmp/ca.pem" "$tls/ca.pem"
rm -rf "$tmp"
trap - EXIT
echo "CA for the widget: $tls/ca.pem (make demo trusts it)"
exec "$build/tervalo-dienst" --listen "127.0.0.1:$port" --moskeeen "$moskeeen" \
  --cert "$tls/server.pem" --key "$tls/server.key"
