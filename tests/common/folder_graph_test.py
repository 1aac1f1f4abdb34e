#!/usr/bin/env python3
"""folder_graph.py on small planted trees: a library's top folder may include its subfolders and be included by
them where the engine's may not, and a loop between two of its subfolders fails."""
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing of ours left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import folder_graph  # noqa: E402


def plant(root, files):
    for path, includes in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), 'w', encoding='utf-8') as text:
            text.writelines(f'#include "{included}"\n' for included in includes)


# A library's shape: the top folder includes both subfolders and both include it; HTTP includes LINUX.
LIBRARY = {
    'KvGlobals.h': [],
    'KvGlobals.cpp': ['KvGlobals.h', 'HTTP/KvCookieStock.h', 'LINUX/KvPosixFile.h'],
    'HTTP/KvCookieStock.h': ['LINUX/KvPosixFile.h'],
    'HTTP/KvCookieStock.cpp': ['KvCookieStock.h', 'KvGlobals.h'],
    'LINUX/KvPosixFile.h': [],
    'LINUX/KvPosixFile.cpp': ['KvPosixFile.h', 'KvGlobals.h'],
}


class FolderGraph(unittest.TestCase):
    def failures(self, files, hub):
        with tempfile.TemporaryDirectory() as root:
            plant(root, files)
            return folder_graph.check(root, hub)[1]

    def test_library_top_folder_is_a_hub(self):
        self.assertEqual(self.failures(LIBRARY, hub=True), [])

    def test_loop_between_two_subfolders_fails(self):
        looped = dict(LIBRARY, **{'LINUX/KvPosixFile.cpp': ['KvPosixFile.h', 'HTTP/KvCookieStock.h']})
        failures = self.failures(looped, hub=True)
        self.assertIn('loop: HTTP -> LINUX -> HTTP', failures)
        self.assertIn('  LINUX -> HTTP: KvPosixFile.cpp -> HTTP/KvCookieStock.h', failures)

    def test_engine_top_folder_includes_no_subfolder(self):
        failures = self.failures(LIBRARY, hub=False)
        self.assertIn('the top folder includes HTTP: KvGlobals.cpp -> HTTP/KvCookieStock.h', failures)


if __name__ == '__main__':
    unittest.main()
