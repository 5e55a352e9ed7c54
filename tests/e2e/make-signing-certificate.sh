#!/usr/bin/env bash
# Makes a throwaway code-signing certificate and key in DIR, once:
#   make-signing-certificate.sh DIR   -> DIR/cert.pem, DIR/key.pem
# Self-signed, with a fixed serial number so that logs can be compared with
# it. Installers signed with it verify on this machine's Wine; on Windows
# they verify only where the certificate is trusted.
set -euo pipefail

dir=$1
if [[ -f $dir/cert.pem && -f $dir/key.pem ]]; then
  exit 0
fi
mkdir -p "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Varnox Test Signer" \
  -set_serial 0x1A2B3C4D5E6F -addext "extendedKeyUsage=codeSigning" \
  -keyout "$dir/key.pem.partial" -out "$dir/cert.pem.partial" >/dev/null 2>&1
mv "$dir/key.pem.partial" "$dir/key.pem"
mv "$dir/cert.pem.partial" "$dir/cert.pem"
