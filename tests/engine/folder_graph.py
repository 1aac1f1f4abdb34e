#!/usr/bin/env python3
"""Which folder of the engine includes which: prints the graph and fails on a loop, or where the top folder
includes a concern folder.

The engine's top folder is its one include folder: a header of the same folder is included by its name, one of
the top folder by its name from anywhere, and one of a concern folder by the folder and its name
("scan/FoundFiles.h"). A loop between folders would make them one concern in two places. The top folder (".")
holds what every stage shares and may include none of them.
Usage: folder_graph.py ENGINE_DIR
"""
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')
TOP = '.'


def target_of(root, source, included):
    """The engine folder an include of a file in source reaches, or None outside the engine."""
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


def main():
    edges = folder_graph(sys.argv[1])
    for source in sorted(edges):
        print(f'{source} -> {", ".join(sorted(edges[source]))}')
    failed = 0
    for target, includes in sorted(edges.get(TOP, {}).items()):
        print(f'the top folder includes {target}: {", ".join(sorted(includes))}', file=sys.stderr)
        failed = 1
    loop = first_loop(edges)
    if loop:
        print('loop: ' + ' -> '.join(loop), file=sys.stderr)
        for a, b in zip(loop, loop[1:]):
            print(f'  {a} -> {b}: {", ".join(sorted(edges[a][b]))}', file=sys.stderr)
        failed = 1
    return failed


if __name__ == '__main__':
    sys.exit(main())
