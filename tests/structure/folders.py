#!/usr/bin/python3
"""Fails when the folders of scanner/ and devicecomm/ include each other in a cycle.

Each folder holding sources is a node; a quoted #include that resolves to a
file of another folder is an edge. An include is looked up beside the file
first, then under the build's include directories. Prints every cycle with
one include per edge.
    folders.py [source root]
"""
import os
import re
import sys

ROOTS = ("scanner", "devicecomm")
# The include directories the build gives, in its order.
INCLUDE_DIRS = ("scanner", "devicecomm", "devicecomm/base")
SOURCE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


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
    if not cycles:
        print("%d folders, %d include edges, no cycle" % (len(nodes), len(edges)))
    return 1 if cycles else 0


if __name__ == "__main__":
    sys.exit(main())
