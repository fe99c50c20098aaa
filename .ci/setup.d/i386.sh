#!/usr/bin/env bash
# 32-bit Wine (wine32) needs the i386 architecture before apt-get update.
set -euo pipefail
if command -v dpkg >/dev/null 2>&1 && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
