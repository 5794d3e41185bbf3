#!/usr/bin/python3
"""Fails when the folders of scanner/ and devicecomm/ include each other in a
cycle, when a folder includes one of a layer above its own, or when the
program includes the library's own USB layer.

Each folder holding sources is a node; a quoted #include that resolves to a
file of another folder is an edge. An include is looked up beside the file
first, then under the build's include directories. Prints every cycle with
one include per edge, and every include that goes up a layer.
    folders.py [source root]
"""
import os
import re
import sys

ROOTS = ("scanner", "devicecomm")
# The include directories the build gives, in its order.
INCLUDE_DIRS = ("scanner", "devicecomm", "devicecomm/base")
SOURCE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# The layers the README gives, top down: a folder includes its own layer's
# folders and those below, never one above.
LAYERS = (
    ("scanner", "scanner/app"),                                   # main.cpp and start-up
    ("scanner/mainwindow", "scanner/preview", "scanner/scanrun",   # the windows
     "scanner/search", "scanner/devicechoice", "scanner/settings"),
    ("scanner/protocol", "scanner/pushScan", "scanner/picConvert",  # the workers
     "scanner/zip", "scanner/draw", "scanner/imagecheck"),
    ("scanner/customControl",),
    ("scanner/common",),
    ("scanner/platform",),
    ("devicecomm",),                                              # the library
    ("devicecomm/platform",),
    ("devicecomm/base",),
)
# Folders of the library that only the library itself includes.
INTERNAL = ("devicecomm/platform",)


def sources(top):
    for root in ROOTS:
        for folder, _, files in os.walk(os.path.join(top, root)):
            for name in files:
                if name.endswith((".h", ".hpp", ".cpp")):
                    yield os.path.join(folder, name)


def resolve(top, path, include):
    for base in [os.path.dirname(path)] + [os.path.join(top, r) for r in INCLUDE_DIRS]:
        candidate = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(candidate):
            return candidate
    return None  # generated (ui_*.h) or outside the tree


def graph(top):
    edges = {}  # (from folder, to folder) -> first include seen
    for path in sorted(sources(top)):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        here = os.path.relpath(os.path.dirname(path), top)
        for include in SOURCE.findall(text):
            target = resolve(top, path, include)
            if target is None:
                continue
            there = os.path.relpath(os.path.dirname(target), top)
            if there != here:
                edges.setdefault((here, there), "%s: %s" % (os.path.relpath(path, top), include))
    return edges


def components(nodes, succ):
    """Strongly connected components (Tarjan), iterative."""
    index, low, stack, on, out = {}, {}, [], set(), []
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(succ.get(start, ()))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on.add(start)
        while work:
            node, it = work[-1]
            nxt = next(it, None)
            if nxt is not None:
                if nxt not in index:
                    index[nxt] = low[nxt] = len(index)
                    stack.append(nxt)
                    on.add(nxt)
                    work.append((nxt, iter(sorted(succ.get(nxt, ())))))
                elif nxt in on:
                    low[node] = min(low[node], index[nxt])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    n = stack.pop()
                    on.discard(n)
                    comp.append(n)
                    if n == node:
                        break
                if len(comp) > 1:
                    out.append(sorted(comp))
    return out


def layer_faults(edges, nodes):
    """Includes that go up a layer, and folders no layer names."""
    layer = {folder: n for n, folders in enumerate(LAYERS) for folder in folders}
    faults = ["folder in no layer (add it to LAYERS as the README places it): " + folder
              for folder in sorted(nodes) if folder not in layer]
    for (a, b), where in sorted(edges.items()):
        if a in layer and b in layer and layer[b] < layer[a]:
            faults.append("%s includes %s, a layer above it   (%s)" % (a, b, where))
        if b in INTERNAL and not a.startswith("devicecomm"):
            faults.append("%s includes %s, inside the library   (%s)" % (a, b, where))
    return faults


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), "..", ".."))
    edges = graph(top)
    succ, nodes = {}, set()
    for a, b in edges:
        succ.setdefault(a, set()).add(b)
        nodes.update((a, b))
    cycles = components(nodes, succ)
    for comp in cycles:
        print("folders including each other: " + ", ".join(comp))
        for (a, b), where in sorted(edges.items()):
            if a in comp and b in comp:
                print("  %s -> %s   (%s)" % (a, b, where))
    if not nodes:
        print("no sources found under %s" % top)
        return 1
    faults = layer_faults(edges, nodes)
    for fault in faults:
        print(fault)
    if not cycles and not faults:
        print("%d folders, %d include edges, no cycle, every include goes down the layers"
              % (len(nodes), len(edges)))
    return 1 if cycles or faults else 0


if __name__ == "__main__":
    sys.exit(main())
