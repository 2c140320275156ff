#!/bin/sh
# Lists every program of the arguments that needs (ELF NEEDED) GLUT's or
# X11's library, and fails when there is one, or when a program cannot be
# read: a program that opens no window must run without a display's
# libraries.
count=0 failed=0
for program in "$@"; do
  count=$((count + 1))
  if ! dynamic=$(readelf -d "$program" 2>&1); then
    echo "$program: cannot be read: $dynamic"
    failed=$((failed + 1))
    continue
  fi
  found=$(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(lib\(glut\|X11\)\.so[^]]*\)\].*/\1/p' | sort | tr '\n' ' ')
  if [ -n "$found" ]; then
    echo "$program needs: ${found% }"
    failed=$((failed + 1))
  fi
done
echo "$failed of $count programs need a window system's library or cannot be read"
[ "$count" -gt 0 ] && [ "$failed" -eq 0 ]
