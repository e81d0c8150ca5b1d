#!/usr/bin/env python3
"""Lists the file-local names that would clash when files share a unity batch.

A unity batch compiles several .cpp files as one, so what each file keeps to
itself (an anonymous namespace, a static function, a macro it never undefines)
meets the other files of the batch. Which files share a batch follows from the
sorted source list of a target, so it changes whenever a file is added or
moved: this checks every pair of files of a target instead of the batches of
the moment.

It reports, for each target given as a folder list:
  - a file-local name defined in more than one file of the target (a
    redefinition, or an overload that may silently win a call of the other
    file);
  - a file-local name that is also declared in a header, in the same
    namespace: inside the batch's shared anonymous namespace it hides the
    header's function from the later files, which then call the wrong one;
  - a macro a .cpp defines and leaves defined;
  - a .cpp that includes X11's headers, whose macros (None, Status, Bool)
    reach the later files, and that does not compile alone (the file names
    in BRAMET_UNITY_EXCLUDED of cmake/build_cost.cmake).

Not listed, as the compiler says it: a `using namespace` of one file that
makes a call of a later file ambiguous.

Needs Universal Ctags. Usage: unity_clashes.py [--root DIR] [TARGET=GLOB,GLOB ...]
Without targets it checks the layers and the test folders of this tree.
"""

import argparse
import collections
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

KINDS = {"function", "prototype", "variable", "struct", "class", "enum", "typedef", "union", "macro", "enumerator",
         "alias"}
# gtest's test definitions, which ctags takes for functions.
# Names found by argument-dependent lookup, overloaded on purpose per type.
CUSTOMIZATION_POINTS = {"PrintTo", "to_json", "from_json", "swap", "hash_value", "begin", "end"}
TEST_MACROS = re.compile(r"^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|TYPED_TEST_SUITE|INSTANTIATE_\w+|MATCHER\w*|ACTION\w*)$")


ATTRIBUTE = re.compile(r"^(\[\[[^\]]*\]\]\s*)?::", re.M)
ATTRIBUTE_ONLY = re.compile(r"^\[\[[^\]]*\]\]", re.M)


def ctags(files):
    # Ctags skips a declaration that starts with an attribute ([[noreturn]])
    # or with a name from the global namespace (::testing::Environment): it
    # reads copies with those blanked.
    with tempfile.TemporaryDirectory() as tmp:
        copies = {}
        for i, f in enumerate(files):
            copy = os.path.join(tmp, f"{i}{os.path.splitext(f)[1]}")
            text = open(f, errors="replace").read()
            text = ATTRIBUTE.sub(lambda m: " " * len(m.group(0)), text)
            open(copy, "w").write(ATTRIBUTE_ONLY.sub(lambda m: " " * len(m.group(0)), text))
            copies[copy] = f
        out = subprocess.run(
            [CTAGS, "--languages=C++", "--language-force=C++", "--kinds-C++=+pAN", "--fields=+KZsSe",
             "--extras=-q", "-o", "-", "-L", "-"],
            input="\n".join(copies), capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) < 4:
            continue
        name, path, pattern = parts[0], copies.get(parts[1], parts[1]), parts[2]
        fields = dict(p.split(":", 1) for p in parts[3:] if ":" in p)
        kind = next((p for p in parts[3:] if ":" not in p), fields.get("kind", ""))
        fields["pattern"] = re.sub(r"\s+", " ", pattern.strip('/^$;"'))
        yield name, path, kind, fields


def local_scope(scope):
    """The namespace a file-local name lives in, with its anonymous namespaces
    written alike in every file (None: not file-local)."""
    if "__anon" not in scope:
        return None
    return re.sub(r"__anon\w+", "{anon}", scope)


def file_locals(files):
    names = collections.defaultdict(set)  # (scope, name) -> files
    kinds = {}
    patterns = collections.defaultdict(set)
    imported = collections.defaultdict(set)
    macros = []
    for name, path, kind, fields in ctags(files):
        scope_kind, _, scope = fields.get("scope", "").partition(":")
        if kind == "macro":
            if path.endswith(".cpp"):
                macros.append((path, name))
            continue
        if scope_kind and scope_kind != "namespace":
            continue  # a member, or a name inside a function
        if kind == "name":
            # `using ns::f;` of a source file puts f beside the later files' own names.
            if path.endswith(".cpp"):
                imported[(scope, name)].add(path)
            continue
        if kind not in KINDS or kind == "enumerator" or TEST_MACROS.match(name) or name in CUSTOMIZATION_POINTS:
            continue
        where = local_scope(scope)
        if where is None and "file" in fields and kind == "function":
            where = scope  # a static function
        if where is None and kind == "alias" and path.endswith(".cpp"):
            where = scope  # a namespace alias of a source file reaches the later files
        if where is None:
            continue
        names[(where, name)].add(path)
        kinds[(where, name)] = kind
        patterns[(where, name)].add(fields["pattern"])
    # An alias may be declared again, alike, for the same type or namespace.
    for key in list(names):
        if kinds[key] in ("typedef", "alias") and len(patterns[key]) == 1:
            names[key] = set(list(names[key])[:1])
    for (scope, name), paths in imported.items():
        for where in (scope, scope + "::{anon}" if scope else "{anon}"):
            if (where, name) in names and names[(where, name)] - paths:
                names[(where, name)] |= paths
    return names, kinds, macros, patterns


X11_INCLUDE = re.compile(r"^\s*#\s*include\s*<(X11/|gdk/gdkx\.h)", re.M)


def compiled_alone(root):
    """The file names cmake/build_cost.cmake keeps out of the batches."""
    text = open(os.path.join(root, "cmake", "build_cost.cmake")).read()
    block = re.search(r"set\(BRAMET_UNITY_EXCLUDED(.*?)^\)", text, re.S | re.M)
    if not block:
        return set()
    return set(re.findall(r"^\s*([\w.-]+\.cpp)\s*$", block.group(1), re.M))


def harmless_macro(path, macro):
    """Undefined again, a default the build may override (#ifndef), or set
    just before the include of the library header it configures."""
    text = open(path, errors="replace").read()
    name = re.escape(macro)
    if re.search(r"^\s*#\s*undef\s+" + name + r"\b", text, re.M):
        return True
    if re.search(r"^\s*#\s*ifndef\s+" + name + r"\b", text, re.M):
        return True
    # Set just before the include it configures.
    return re.search(r"^\s*#\s*define\s+" + name + r"\b.*\n\s*#\s*include\b", text, re.M) is not None


# Every target sees the domain's headers: each header is read by ctags once
# for the whole run, not once per target.
HEADER_NAMES = {}  # header -> [((scope, name), (header, pattern))]


def header_names(headers):
    unread = [h for h in headers if h not in HEADER_NAMES]
    for h in unread:
        HEADER_NAMES[h] = []
    for name, path, kind, fields in ctags(unread) if unread else ():
        if kind not in ("function", "prototype", "variable", "struct", "class", "typedef", "enum"):
            continue
        scope = fields.get("scope", "")
        kind_of_scope, _, scope = scope.partition(":")
        if kind_of_scope and kind_of_scope != "namespace":
            continue
        if "__anon" in scope:
            continue
        HEADER_NAMES[path].append(((scope, name), (path, fields["pattern"])))
    found = collections.defaultdict(set)
    for h in headers:
        for key, where in HEADER_NAMES[h]:
            found[key].add(where)
    return found


def default_targets(root):
    def folders(*patterns):
        out = []
        for p in patterns:
            out += [d for d in glob.glob(os.path.join(root, p)) if os.path.isdir(d)]
        return out

    targets = {
        "domain": folders("src/core/text", "src/core/logging", "src/core/utils", "src/core/domain",
                          "src/features/*/domain"),
        "data": folders("src/core/data", "src/features/*/data", "src/app/data"),
        # Everything else of src/ is the app library's.
        "app": [d for d in folders("src/*", "src/core/*", "src/features/*/*", "src/app/*")
                if os.path.basename(d) not in ("core", "features", "app", "domain", "data", "text", "logging",
                                               "utils")],
    }
    for d in sorted(folders("tests/core/*", "tests/features/*/*", "tests/app/*", "tests/runner", "tests/engine",
                            "tests/plugins", "tests/l10n")):
        targets[os.path.relpath(d, root)] = [d]
    # The sync codec fuzzer's entry point is compiled into the sync model's tests.
    sync_tests = os.path.join("tests", "features", "sync", "domain")
    if sync_tests in targets:
        targets[sync_tests] += folders("fuzz")
    return targets


def universal_ctags():
    """Debian's universal-ctags installs ctags-universal, and ctags only as
    an alternative that another ctags may hold."""
    for name in ("ctags-universal", "universal-ctags", "ctags"):
        path = shutil.which(name)
        if not path:
            continue
        version = subprocess.run([path, "--version"], capture_output=True, text=True).stdout
        if "Universal Ctags" in version:
            return path
    return None


CTAGS = None


def main():
    global CTAGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    parser.add_argument("targets", nargs="*", help="NAME=FOLDER,FOLDER (globs below the root)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    CTAGS = universal_ctags()
    if CTAGS is None:
        print("unity_clashes.py needs Universal Ctags (Debian package universal-ctags; "
              "scripts/install_deps.sh installs it)", file=sys.stderr)
        return 2
    if args.targets:
        targets = {}
        for t in args.targets:
            name, _, dirs = t.partition("=")
            targets[name] = [d for p in dirs.split(",") for d in glob.glob(os.path.join(root, p))]
    else:
        targets = default_targets(root)
    domain = default_targets(root)["domain"]
    alone = compiled_alone(root)

    problems = 0
    for target, dirs in targets.items():
        files = sorted(f for d in dirs for f in glob.glob(os.path.join(d, "**", "*.cpp"), recursive=True))
        if len(files) < 2:
            continue
        names, kinds, macros, patterns = file_locals(files)
        # The headers its files may see: its own, the domain's, and the tests' support.
        support = [os.path.join(root, "tests", "support")] if target.startswith("tests") else []
        seen = sorted({h for d in dirs + domain + support
                       for h in glob.glob(os.path.join(d, "**", "*.hpp"), recursive=True)})
        public = header_names(seen)
        lines = []
        for (scope, name), paths in sorted(names.items()):
            if len(paths) > 1:
                lines.append(f"  {kinds[(scope, name)]} {name} ({scope}) in " +
                             ", ".join(sorted(os.path.relpath(p, root) for p in paths)))
            outer = scope.replace("::{anon}", "").replace("{anon}", "")
            declared = {(h, p) for h, p in public.get((outer, name), ())
                        if os.path.basename(h)[:-4] not in {os.path.basename(f)[:-4] for f in paths}
                        and p not in patterns[(scope, name)]}
            if declared and not name.startswith("operator"):
                lines.append(f"  {kinds[(scope, name)]} {name} of {os.path.relpath(min(paths), root)} "
                             f"hides the header's {outer}::{name}")
        for path in files:
            if os.path.basename(path) not in alone and X11_INCLUDE.search(open(path, errors="replace").read()):
                lines.append(f"  {os.path.relpath(path, root)} includes X11's headers and shares a batch")
        for path, macro in macros:
            if not harmless_macro(path, macro):
                lines.append(f"  macro {macro} left defined by {os.path.relpath(path, root)}")
        if lines:
            problems += len(lines)
            print(f"{target}:")
            print("\n".join(lines))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
