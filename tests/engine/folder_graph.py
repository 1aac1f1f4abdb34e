#!/usr/bin/env python3
"""Which folder of the engine includes which: prints the graph and fails on a loop.

Every engine folder is a public include folder, so a header is included by its name alone; a loop between
folders would make them one concern in two places. The top folder (".") holds what every stage shares and
may include none of them.
Usage: folder_graph.py ENGINE_DIR
"""
import os
import re
import sys

INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')


def folder_graph(root):
    home = {}
    for folder, _, files in os.walk(root):
        for name in files:
            if name.endswith('.h'):
                home[name] = os.path.relpath(folder, root)
    edges = {}
    for folder, _, files in os.walk(root):
        source = os.path.relpath(folder, root)
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            with open(os.path.join(folder, name), encoding='utf-8', errors='replace') as text:
                for line in text:
                    match = INCLUDE.match(line)
                    target = match and home.get(os.path.basename(match.group(1)))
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
    loop = first_loop(edges)
    if loop:
        print('loop: ' + ' -> '.join(loop), file=sys.stderr)
        for a, b in zip(loop, loop[1:]):
            print(f'  {a} -> {b}: {", ".join(sorted(edges[a][b]))}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
