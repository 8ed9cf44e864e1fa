"""Checks the scene schema that `puzzle2d schema` prints with a JSON Schema validator: it is a
valid draft 2020-12 schema, every demo scene passes it, and a file with bad fields gets errors
that name those fields (the component's branch is chosen by its "type").

Further files given after the bad one must pass as well (scenes that use every variable kind).

usage: check_schema.py PUZZLE2D SCENES_DIR BAD_FIELDS_FILE [GOOD_FILE...]
"""
import glob
import json
import subprocess
import sys

from jsonschema import Draft202012Validator


def main():
    exe, scenes, bad_file = sys.argv[1:4]
    good_files = sys.argv[4:]
    schema = json.loads(subprocess.run([exe, "schema"], check=True, capture_output=True,
                                       text=True).stdout)
    Draft202012Validator.check_schema(schema)
    validator = Draft202012Validator(schema)
    failures = []

    checked = 0
    for path in sorted(glob.glob(scenes + "/**/*.json", recursive=True)) + good_files:
        with open(path) as f:
            scene = json.load(f)
        if scene.get("format") != "puzzle2d-scene":
            continue  # input scripts live beside the scenes
        checked += 1
        for e in validator.iter_errors(scene):
            failures.append(f"{path}: /{'/'.join(map(str, e.absolute_path))}: {e.message}")
    if checked == 0:
        failures.append(f"no scenes found in {scenes}")

    with open(bad_file) as f:
        bad = json.load(f)
    found = {}
    for e in validator.iter_errors(bad):
        where = "/" + "/".join(map(str, e.absolute_path))
        found[where] = e.message
    expected = {
        "/objects/0/components/0/mass": "heavy",
        "/objects/0/components/0/body_type": "Floating",
        "/objects/0/components/1": "radios",
        # A state action's input and an input that its type does not have.
        "/objects/1/components/0/states/0/actions/0/time": "long",
        "/objects/1/components/0/states/0/actions/1": "tme",
    }
    for where, word in expected.items():
        if where not in found or word not in found[where]:
            failures.append(f"{bad_file}: expected an error at {where} naming '{word}', "
                            f"got {found.get(where, 'none')}")
    for where in found:
        if where not in expected:
            failures.append(f"{bad_file}: unexpected error at {where}: {found[where]}")

    for f in failures:
        print(f)
    print(f"{checked} scenes valid" if not failures else f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
