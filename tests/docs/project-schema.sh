#!/usr/bin/env bash
# The project file's JSON schema (draft 2020-12) is one, and the sample
# project file, the README's example of one and what inspect --json writes
# all pass it; a file with a key the packer does not read does not.
#   project-schema.sh SOURCE_DIR BUILD_DIR STUB_DIR
set -euo pipefail
source=$1
build=$2
stubs=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The README's example: the JSON block under "Keep a project file".
awk '/Keep a project file/ { found = 1 } found && /^        \{/ { take = 1 } take { print } take && /^        \}/ { exit }' \
  "$source/README.md" >"$scratch/readme.json"
[[ -s $scratch/readme.json ]] || { echo "FAILED: no project file example in README.md" >&2; exit 1; }
# An installer's settings read back: every key inspect writes.
mkdir -p "$scratch/payload"
echo program >"$scratch/payload/Setup.exe"
"$build/varnox-pack" -q build --stub "$stubs/VarnoxInstaller.exe" -o "$scratch/built.exe" \
  --config "$source/samples/installer.json" --payload "$scratch/payload" --program Setup.exe \
  --language de --compress lzma --set 600=extra --info "$source/samples/installer.json"
"$build/varnox-pack" inspect "$scratch/built.exe" --json >"$scratch/inspected.json"
echo '{"payload": "p", "productname": "misspelt"}' >"$scratch/unknown.json"

/usr/bin/python3 - "$source/tools/pack/project/varnox-project.schema.json" "$source/samples/installer.json" \
  "$scratch/readme.json" "$scratch/inspected.json" "$scratch/unknown.json" <<'PY'
import json, sys
import jsonschema

schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
failed = False
for path in sys.argv[2:5]:
    for error in validator.iter_errors(json.load(open(path))):
        print(f"FAILED: {path}: {error.json_path}: {error.message}", file=sys.stderr)
        failed = True
if validator.is_valid(json.load(open(sys.argv[5]))):
    print("FAILED: a project file with an unknown key passes the schema", file=sys.stderr)
    failed = True
if not failed:
    print("the sample, the README's example and inspect --json pass the schema; an unknown key does not")
sys.exit(1 if failed else 0)
PY
