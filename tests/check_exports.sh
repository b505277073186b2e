#!/bin/bash
# The engine exports exactly its seven entry points; each plug-in exactly Info and Total.
set -u
bin="$1"
fail=0
expect_engine="Volmar_DLLDraw Volmar_Formula_Total Volmar_Free_DLLFiles Volmar_Get_Info Volmar_Init_Image Volmar_Load_DLLFiles Volmar_UpdateDescriptions"
got=$(nm -D --defined-only "$bin/VolmarDLL.so" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$got" != "$expect_engine" ]; then
  echo "VolmarDLL.so exports: $got"; fail=1
fi
count=0
for f in "$bin"/*.fll "$bin"/*.rll; do
  [ -e "$f" ] || continue
  count=$((count + 1))
  got=$(nm -D --defined-only "$f" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "Info Total" ]; then
    echo "$(basename "$f") exports: $got"; fail=1
  fi
done
echo "checked VolmarDLL.so and $count plug-in files"
exit $fail
