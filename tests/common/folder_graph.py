#!/usr/bin/env python3
"""Which folder of a source tree includes which: prints the graph and fails on a loop between folders.

The tree's top folder is its one include folder: a header of the same folder is included by its name, one of
the top folder by its name from anywhere, and one of a subfolder by the folder and its name ("scan/FoundFiles.h").
A loop between folders would make them one concern in two places.

Two kinds of top folder:
  the engine's (default): it holds what every stage shares, and includes none of its subfolders;
  a library's (--hub): it holds the implementations and their shared helpers, so it may include its subfolders
  and be included by them; only the subfolders must not include each other in a loop.
Usage: folder_graph.py [--hub] DIR
"""
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')
TOP = '.'


def target_of(root, source, included):
    """The folder of the tree an include of a file in source reaches, or None outside the tree."""
    if os.path.isfile(os.path.join(root, source, included)):
        return os.path.normpath(os.path.join(source, os.path.dirname(included))) or TOP
    if os.path.isfile(os.path.join(root, included)):
        return os.path.dirname(included) or TOP
    return None


def folder_graph(root):
    edges = {}
    for folder, _, files in os.walk(root):
        source = os.path.relpath(folder, root)
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            with open(os.path.join(folder, name), encoding='utf-8', errors='replace') as text:
                for line in text:
                    match = INCLUDE.match(line)
                    target = match and target_of(root, source, match.group(1))
                    if target and target != source:
                        edges.setdefault(source, {}).setdefault(target, set()).add(f'{name} -> {match.group(1)}')
    return edges


def first_loop(edges):
    state = {}

    def visit(node, path):
        state[node] = 'open'
        for target in sorted(edges.get(node, {})):
            if state.get(target) == 'open':
                return path[path.index(target):] + [target]
            if target not in state:
                loop = visit(target, path + [target])
                if loop:
                    return loop
        state[node] = 'done'
        return None

    for node in sorted(edges):
        if node not in state:
            loop = visit(node, [node])
            if loop:
                return loop
    return None


def check(root, hub=False):
    """The graph's lines, and the failures: where the top folder includes a subfolder (unless hub), and the first
    loop (among the subfolders only, when hub)."""
    edges = folder_graph(root)
    lines = [f'{source} -> {", ".join(sorted(edges[source]))}' for source in sorted(edges)]
    failures = []
    if not hub:
        for target, includes in sorted(edges.get(TOP, {}).items()):
            failures.append(f'the top folder includes {target}: {", ".join(sorted(includes))}')
    searched = edges
    if hub:
        searched = {source: {target: how for target, how in targets.items() if target != TOP}
                    for source, targets in edges.items() if source != TOP}
    loop = first_loop(searched)
    if loop:
        failures.append('loop: ' + ' -> '.join(loop))
        for a, b in zip(loop, loop[1:]):
            failures.append(f'  {a} -> {b}: {", ".join(sorted(edges[a][b]))}')
    return lines, failures


def main(arguments):
    hub = '--hub' in arguments
    folders = [argument for argument in arguments if argument != '--hub']
    if len(folders) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    lines, failures = check(folders[0], hub)
    for line in lines:
        print(line)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
