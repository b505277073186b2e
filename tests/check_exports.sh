#!/bin/bash
# The engine exports exactly its seven entry points; each plug-in exactly Info and Total.
# The engine and all 26 plug-ins (formula01..11.fll, render01..15.rll) must be there.
set -u
bin="$1"
fail=0

# The exported names of a library, sorted, on one line.
exports() {
  nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//'
}

expect_engine="Volmar_DLLDraw Volmar_Formula_Total Volmar_Free_DLLFiles Volmar_Get_Info Volmar_Init_Image Volmar_Load_DLLFiles Volmar_UpdateDescriptions"
if [ ! -f "$bin/VolmarDLL.so" ]; then
  echo "VolmarDLL.so is missing from $bin"; fail=1
else
  got=$(exports "$bin/VolmarDLL.so")
  if [ "$got" != "$expect_engine" ]; then
    echo "VolmarDLL.so exports: $got"; fail=1
  fi
fi

required=()
for i in $(seq -w 1 11); do required+=("formula$i.fll"); done
for i in $(seq -w 1 15); do required+=("render$i.rll"); done
for name in "${required[@]}"; do
  [ -f "$bin/$name" ] || { echo "$name is missing from $bin"; fail=1; }
done

count=0
for f in "$bin"/*.fll "$bin"/*.rll; do
  [ -e "$f" ] || continue
  count=$((count + 1))
  got=$(exports "$f")
  if [ "$got" != "Info Total" ]; then
    echo "$(basename "$f") exports: $got"; fail=1
  fi
done
echo "checked VolmarDLL.so and $count plug-in files"
exit $fail
