#!/usr/bin/python3
# Every JSON document that varcdump writes must be valid against its schema in
# doc/schema/, checked by a real validator of JSON Schema draft 2020-12 (Debian's
# python3-jsonschema, which tools/install-deps installs): the directory, the check and
# the tokens, of sound, damaged and odd libraries, from a file and from the standard
# input. The schemas allow keys they do not list (a later release may add some); here
# they are made strict, so that every key varcdump writes is one they describe. Each
# text that is not UTF-8 must have its exact bytes beside it, and the names must come
# back as the bytes that --names prints. Old forms must fail, so the validator is seen
# to be at work.
import copy
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    sys.exit("FAIL: no JSON Schema validator for " + sys.executable +
             " (Debian's python3-jsonschema; tools/install-deps installs it)")

varcdump, varc, source = sys.argv[1:4]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def entry(name, type_, time, offset, size):
    return name[:14].ljust(14, b"\0") + struct.pack("<Hiii", type_, time, offset, size)


def library(members, count=None, tail=b""):
    """A sound library of (name, type, data), the data back to back."""
    offset = 4 + 28 * len(members)
    entries, data = b"", b""
    for name, type_, bytes_ in members:
        entries += entry(name, type_, 0, offset, len(bytes_))
        data += bytes_
        offset += len(bytes_)
    return struct.pack("<HH", 0x17FE, len(members) if count is None else count) + entries + data + tail


def load_schema(shape):
    with open(os.path.join(source, "doc", "schema", "varcdump-%s.schema.json" % shape)) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    return schema


def strict(schema):
    """The schema with no key allowed that it does not describe."""
    schema = copy.deepcopy(schema)

    def walk(node):
        if isinstance(node, dict):
            if node.get("type") == "object":
                node["unevaluatedProperties"] = False
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(schema)
    return schema


SCHEMAS = {shape: load_schema(shape) for shape in ("directory", "check", "tokens")}
VALIDATORS = {shape: jsonschema.Draft202012Validator(strict(schema))
              for shape, schema in SCHEMAS.items()}


def run(args, stdin=None):
    return subprocess.run([varcdump] + args, input=stdin, capture_output=True)


def texts_with_bytes(node, where):
    """Every text that stands beside its exact bytes: each must be not UTF-8 and its
    text the characters of its bytes' numbers."""
    if isinstance(node, list):
        for i, item in enumerate(node):
            texts_with_bytes(item, "%s[%d]" % (where, i))
        return
    if not isinstance(node, dict):
        return
    for key, value in node.items():
        # "data_bytes" of the directory is a number: no text stands beside it.
        if key.endswith("_bytes") and key[:-len("_bytes")] in node:
            raw = bytes.fromhex(value)
            text = node.get(key[:-len("_bytes")])
            try:
                raw.decode("utf-8")
                fail("%s.%s: bytes of valid UTF-8 beside their text" % (where, key))
            except UnicodeDecodeError:
                pass
            if text != raw.decode("latin-1"):
                fail("%s.%s: the text %r is not the bytes %r" % (where, key, text, raw))
        else:
            texts_with_bytes(value, where + "." + key)


def name_bytes(member):
    if "name_bytes" in member:
        return bytes.fromhex(member["name_bytes"])
    return member["name"].encode("utf-8")


def validated(shape, args, stdin=None):
    result = run(args, stdin)
    what = "varcdump " + " ".join(os.fsdecode(arg) for arg in args)
    try:
        document = json.loads(result.stdout.decode("ascii"))
    except (UnicodeDecodeError, ValueError) as error:
        fail("%s: no JSON in ASCII: %s" % (what, error))
        return None
    for error in VALIDATORS[shape].iter_errors(document):
        fail("%s: %s at %s" % (what, error.message, "/".join(str(p) for p in error.path)))
    texts_with_bytes(document, what)
    return document


scratch = tempfile.mkdtemp()
os.chdir(scratch)
demo = os.path.join(source, "examples", "demo.ilf")
with open(demo, "rb") as f:
    demo_bytes = f.read()

# Compiled members with strings and names of every kind of byte, built by varc.
with open("odd.prg", "wb") as f:
    f.write(b'TEXT 2, 10 "caf\xe9 \xc3\xa9 \x01"\nX = 1.5\nY = ORDERS.AMOUNT\nZ = ABS(-3)\n')
subprocess.run([varc, "u", "compiled", "odd.prg"], check=True, capture_output=True,
               env=dict(os.environ, SOURCE_DATE_EPOCH="0"))
with open("compiled.ilf", "rb") as f:
    compiled = f.read()
compiled_member = compiled[32:]
libraries = {
    "demo.ilf": demo_bytes,
    "cut.ilf": demo_bytes[:700],
    "compiled.ilf": compiled,
    "names.ilf": library([(b"caf\xe9.prg", 0x14, b"\x14a"), (b"caf\xc3\xa9.prg", 0x14, b"\x14b"),
                          (b"a b\nc.dat", 0x16, b"\x16c"), (b"z.prg", 0, compiled_member)]),
    "damaged.ilf": struct.pack("<HH", 0x17FE, 4) + entry(b"b.prg", 0x99, -1, -5, 3) +
                   entry(b"a.prg", 0, 0, 116, 9) + entry(b"a.prg", 0x14, 0, 116, 2) +
                   entry(b"NOT REDUCED.X", 0x7E, 0, 118, 1) + b"\x7e\x41\x00" + b"x" * 9,
    "short.ilf": struct.pack("<HH", 0x17FE, 9) + entry(b"a.prg", 0x14, 0, 0, 0),
    "empty.ilf": library([]),
    "wrong.ilf": b"\x12\x34\x00\x00",
    "nothing.ilf": b"",
}
for name, bytes_ in libraries.items():
    with open(name, "wb") as f:
        f.write(bytes_)

seen = 0
for name in libraries:
    stdin_too = name in ("demo.ilf", "cut.ilf")
    for args, shape in ((["-j"], "directory"), (["-c", "-j"], "check"), (["-t", "-j"], "tokens")):
        if name in ("wrong.ilf", "nothing.ilf") and shape == "directory":
            continue  # no directory: a diagnostic, no document
        document = validated(shape, args + [name])
        seen += document is not None
        if document is not None and shape == "directory":
            listed = [name_bytes(member) for member in document["members"]]
            names = run(["--names", "-z", name]).stdout.split(b"\0")[:-1]
            stored = sorted(set(listed)) if name != "damaged.ilf" else None
            if stored is not None and [n.lower() for n in stored] != sorted(names):
                fail("%s: the names of the JSON %r are not those of --names %r" %
                     (name, listed, names))
        if stdin_too:
            with open(name, "rb") as f:
                piped = validated(shape, args + ["-"], f.read())
            if piped is not None and (piped.get("library"), piped.get("input")) != (None, "standard input"):
                fail("%s from standard input: library %r, input %r" %
                     (name, piped["library"], piped["input"]))

# The members named, found or not, compiled or not.
for args, shape in ((["-j", "demo.ilf", "menu.prg", "nosuch.prg"], "directory"),
                    (["-t", "-j", "demo.ilf", "menu.prg", "logo.frm", "nosuch.prg",
                      b"caf\xe9.prg"], "tokens"),
                    (["-t", "-j", "names.ilf", "z.prg"], "tokens"),
                    (["-t", "-j", "damaged.ilf", "a.prg", "not redu.x"], "tokens")):
    seen += validated(shape, args) is not None
print("%d documents valid against their schemas" % seen)

# The strings that are not UTF-8 come with their bytes.
tokens = validated("tokens", ["-t", "-j", "compiled.ilf"])
texts = [t for m in tokens["members"] for t in m["tokens"] if t["kind"] == "string"]
if [bytes.fromhex(t.get("text_bytes", "")) for t in texts] != [b"caf\xe9 \xc3\xa9 \x01"]:
    fail("the string of odd.prg: %r" % texts)
directory = validated("directory", ["-j", "names.ilf"])
by_name = {name_bytes(m): ("name_bytes" in m) for m in directory["members"]}
if by_name != {b"caf\xe9.prg": True, b"caf\xc3\xa9.prg": False, b"a b\nc.dat": False,
               b"z.prg": False}:
    fail("names.ilf: the names and whether their bytes are beside them: %r" % by_name)

# Old and wrong forms are refused: the count of --check where its list stood, no
# format, a format to come, a name's bytes that are no bytes, a departure as prose.
check = validated("check", ["-c", "-j", "demo.ilf"])
wrong_forms = []
old = dict(check)
del old["member_count"]
old["members"] = 5
wrong_forms.append(("check", "the count as members", old))
for key, value in (("format", None), ("format", 2)):
    changed = dict(check)
    if value is None:
        del changed[key]
    else:
        changed[key] = value
    wrong_forms.append(("check", "format %r" % value, changed))
changed = copy.deepcopy(directory)
changed["members"][0]["name_bytes"] = "not hex"
wrong_forms.append(("directory", "bytes that are no hex", changed))
changed = validated("directory", ["-j", "cut.ilf"])
changed["departures"] = ["file ends before the last member's data"]
wrong_forms.append(("directory", "a departure as prose", changed))
changed = copy.deepcopy(directory)
changed["library"] = "(standard input)"
changed["input"] = "standard input"
wrong_forms.append(("directory", "standard input by a name", changed))
changed = copy.deepcopy(tokens)
changed["members"][0]["tokens"][0]["code"] = 10
wrong_forms.append(("tokens", "a key the schema does not know", changed))
for shape, what, document in wrong_forms:
    if VALIDATORS[shape].is_valid(document):
        fail("the %s schema takes %s" % (shape, what))

# The schemas name exactly the codes that varcdump has.
with open(os.path.join(source, "dump", "output", "problem_codes.cc")) as f:
    problem_codes = re.findall(r'\{PROBLEM_[A-Z_]+, "([a-z_]+)"\}', f.read())
with open(os.path.join(source, "dump", "library", "canonical_form.cc")) as f:
    departure_codes = re.findall(r'^    \{"([a-z_]+)", "', f.read(), re.M)
if SCHEMAS["check"]["$defs"]["problem"]["properties"]["code"]["enum"] != problem_codes:
    fail("the check schema's problem codes are not those of problem_codes.cc")
if SCHEMAS["tokens"]["$defs"]["refused"]["properties"]["code"]["enum"] != problem_codes:
    fail("the tokens schema's problem codes are not those of problem_codes.cc")
if SCHEMAS["directory"]["$defs"]["departure"]["properties"]["code"]["enum"] != departure_codes:
    fail("the directory schema's departure codes are not those of canonical_form.cc")

subprocess.run(["rm", "-rf", scratch])
if failures:
    sys.exit(1)
print("every JSON form of varcdump is what its schema says")
