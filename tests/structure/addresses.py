#!/usr/bin/python3
"""Fails when two test programs listen on one loopback address at one fixed
port (a fake device on 16002, a discovery responder on 15999, a heartbeat
listener on 15998, any bind or listen with a port number of its own).

All tests share one loopback while ctest runs them in parallel: a fixed
address:port belongs to one ctest entry, or one of two finds it taken.
The entries and their programs come from ctest; a program's files are the
sources its build compiles and the test files they include. A fake is found
where it is built with a literal address, or a name defined with one in the
same files, or on the test's command line (--fake-scanners=<address>,...
for fake scanners on 16002). A bind on every address is not seen: it belongs in a network
namespace of the test's own.
    addresses.py <source root> <build dir> <ctest command>   the check
    addresses.py --table <source root> <build dir> <ctest>   every binding
"""
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

# Fakes that listen, with the port they take when none is given (0: any port).
LISTENERS = {
    "FakeScanner": 16002,
    "FakeDevice": 0,
    "ScanDevice": 0,
    "FakeDiscoveryResponder": 15999,
    "FakeHeartbeatListener": 15998,
    "FakeStalledListener": 0,
}
ADDRESS = re.compile(r"\b127\.\d{1,3}\.\d{1,3}\.\d{1,3}\b")
TOKENS = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/', re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
CONSTRUCTION = re.compile(r"\b(%s)\b\s*>?\s*(\w+)?\s*([({;])" % "|".join(LISTENERS))
BIND = re.compile(r"(?:\.|->)\s*(?:bind|listen)\s*\(")


def without_comments(text):
    return TOKENS.sub(lambda m: m.group(0) if m.group(0)[0] in "\"'" else "\n" * m.group(0).count("\n"), text)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return without_comments(f.read())


def arguments(text, open_at):
    """The top-level arguments of the bracket opening at open_at."""
    depth, args, start = 0, [], open_at + 1
    for i in range(open_at, len(text)):
        c = text[i]
        if c in "({[":
            depth += 1
        elif c in ")}]":
            depth -= 1
            if depth == 0:
                args.append(text[start:i].strip())
                return [a for a in args if a]
        elif c == "," and depth == 1:
            args.append(text[start:i].strip())
            start = i + 1
    return []


def definition(texts, name, pattern):
    """What a name is defined as in any of texts (up to its ";"), or None."""
    found = re.compile(r"^\s*(?:static\s+)?(?:const|constexpr)\b[^;=({]*?\b%s\s*(?:\[[^\]]*\])?\s*(?:=|\(|\{)([^;]*);"
                       % re.escape(name), re.M)
    for text in texts:
        for m in found.finditer(text):
            if pattern.search(m.group(1)):
                return m.group(1)
    return None


def addresses(texts, expression):
    found = ADDRESS.findall(expression)
    if found:
        return found
    # the innermost name first: QHostAddress(QLatin1String(kAddress))
    for name in reversed(re.findall(r"\b[A-Za-z_]\w*\b", expression)):
        if re.match(r"Q[A-Z]", name):
            continue
        value = definition(texts, name, ADDRESS)
        if value:
            return ADDRESS.findall(value)
    return []


def port(texts, expression, default):
    if expression is None:
        return default
    if re.fullmatch(r"\d+", expression):
        return int(expression)
    value = definition(texts, expression.split("::")[-1], re.compile(r"^\s*\d+\s*$"))
    return int(value) if value else 0


def bindings(texts, shared):
    """(address, port) for every fake built, and bind or listen done, with a fixed port in texts."""
    result = set()
    context = texts + shared
    for text in texts:
        for m in CONSTRUCTION.finditer(text):
            kind, name, bracket = m.groups()
            if bracket == ";":
                # a member built in a constructor's initializer list
                if not name:
                    continue
                init = re.search(r"[:,]\s*%s\s*([({])" % re.escape(name), text)
                if not init:
                    continue
                args = arguments(text, init.start(1))
            else:
                args = arguments(text, m.start(3))
            if not args:
                continue
            p = port(context, args[1] if len(args) > 1 else None, LISTENERS[kind])
            if p:
                result.update((a, p) for a in addresses(context, args[0]))
        for m in BIND.finditer(text):
            args = arguments(text, m.end() - 1)
            if len(args) > 1:
                p = port(context, args[1], 0)
                if p:
                    result.update((a, p) for a in addresses(context, args[0]))
    return result


def included(root, path, seen):
    """path and the test files it includes, transitively."""
    if path in seen or not os.path.isfile(path):
        return
    seen.add(path)
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for inc in INCLUDE.findall(text):
        for base in (os.path.dirname(path), os.path.join(root, "tests", "support"), os.path.join(root, "tests")):
            candidate = os.path.normpath(os.path.join(base, inc))
            if os.path.isfile(candidate):
                if candidate.startswith(os.path.join(root, "tests") + os.sep):
                    included(root, candidate, seen)
                break


def targets(build):
    """target name -> the sources its build compiles."""
    result = {}
    line = re.compile(r'^\s*"([^"]+)"\s+"[^"]+\.o"', re.M)
    for folder, dirs, files in os.walk(build):
        name = os.path.basename(folder)
        if name.endswith(".dir") and "DependInfo.cmake" in files:
            with open(os.path.join(folder, "DependInfo.cmake"), encoding="utf-8") as f:
                result[name[:-4]] = line.findall(f.read())
    return result


def entries(build, ctest):
    listing = subprocess.run([ctest, "-N", "--show-only=json-v1"], cwd=build, check=True,
                             stdout=subprocess.PIPE, universal_newlines=True).stdout
    return [(t["name"], t.get("command", [])) for t in json.loads(listing)["tests"]]


def table(root, build, ctest):
    """(address, port) -> {ctest entry: files naming it}"""
    root = os.path.realpath(root)
    tests = os.path.join(root, "tests") + os.sep
    built = targets(build)
    # a build without the Makefiles' lists: a program is its own <name>.cpp
    for folder, _, names in os.walk(tests):
        for n in names:
            if n.endswith(".cpp"):
                built.setdefault(n[:-4], [os.path.join(folder, n)])
    shared = [read(os.path.join(tests, "support", name))
              for name in ("fakeheartbeat.h", "fakediscovery.h", "fakescanner.h")]
    owners = defaultdict(lambda: defaultdict(set))
    for test, command in entries(build, ctest):
        files = set()
        for arg in command:
            name = os.path.basename(arg)
            if name not in built and os.path.realpath(arg).startswith(os.path.realpath(build) + os.sep):
                raise SystemExit("%s runs %s, whose sources the build does not list" % (test, arg))
            for source in built.get(name, []):
                if os.path.realpath(source).startswith(tests):
                    included(root, os.path.realpath(source), files)
        # fakes whose addresses the test's command gives (--fake-scanners=<address>,...)
        for arg in command:
            if arg.startswith("--fake-scanners="):
                for a in ADDRESS.findall(arg):
                    owners[(a, LISTENERS["FakeScanner"])][test].add("(command line)")
        for path in sorted(files):
            if path.startswith(os.path.join(tests, "support") + os.sep):
                continue  # the fakes themselves, with their default addresses
            # a header's names are resolved against the files that include it too
            others = [read(p) for p in sorted(files) if p != path]
            for key in bindings([read(path)], others + shared):
                owners[key][test].add(os.path.relpath(path, root))
    return owners


def main(argv):
    show = argv[:1] == ["--table"]
    if show:
        argv = argv[1:]
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    owners = table(*argv)
    if not owners:
        print("no fixed address found: the scan no longer sees the tests", file=sys.stderr)
        return 1
    clashes = 0
    for (address, p), tests in sorted(owners.items(), key=lambda kv: (kv[0][1], tuple(map(int, kv[0][0].split("."))))):
        if show:
            print("%s:%d  %s" % (address, p, ", ".join(sorted(tests))))
        elif len(tests) > 1:
            clashes += 1
            print("%s:%d is bound by %d test programs:" % (address, p, len(tests)))
            for test, files in sorted(tests.items()):
                print("  %s (%s)" % (test, ", ".join(sorted(files))))
    if clashes:
        print("%d fixed address(es) shared: give each test program addresses of its own" % clashes)
        return 1
    if not show:
        print("%d fixed address:port pairs, each bound by one test program" % len(owners))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
