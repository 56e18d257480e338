#!/usr/bin/env python3
"""Which functions unwind_paths.py finds on a wait's path, in a small module made here."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "pc", "hosts", "browser"))
import unwind_paths  # noqa: E402


leb = unwind_paths._leb


def vec(items):
    return leb(len(items)) + b"".join(items)


def name(text):
    return leb(len(text)) + text.encode()


def section(sid, body):
    return bytes([sid]) + leb(len(body)) + body


I32 = 0x7F
VOID, TAKES_INT, TAKES_TWO_INTS = 0, 1, 2  # the module's types
WAIT, INVOKE_VI = 0, 1  # its imports
TABLE_BASE = 1


def const(value):
    return b"\x41" + leb(value)


def call(func):
    return b"\x10" + leb(func)


def call_indirect(type_index):
    return b"\x11" + leb(type_index) + b"\x00"


def arg(index):
    return b"\x20" + leb(index)


def module(bodies, table, table_write=False):
    """A module that imports a wait and the exception glue's invoke_vi, with these bodies
    (functions 2, 3, ...), each of the type given beside it, and this table; function 4 is
    exported, and so may get any argument."""
    types = vec([b"\x60" + vec([]) + vec([]),
                 b"\x60" + vec([bytes([I32])]) + vec([]),
                 b"\x60" + vec([bytes([I32]), bytes([I32])]) + vec([])])
    imports = vec([name("env") + name("__asyncjs__wait") + b"\x00" + leb(VOID),
                   name("env") + name("invoke_vi") + b"\x00" + leb(TAKES_TWO_INTS)])
    functions = vec([leb(kind) for kind, _ in bodies])
    tables = vec([b"\x70\x00" + leb(len(table) + TABLE_BASE)])
    elements = vec([b"\x00" + const(TABLE_BASE) + b"\x0b" + vec([leb(f) for f in table])])
    code = []
    for _, body in bodies:
        if table_write:
            body = const(0) + b"\xd2\x00" + b"\x26\x00" + body
        code.append(leb(len(body) + 2) + b"\x00" + body + b"\x0b")
    return (b"\0asm\1\0\0\0" + section(1, types) + section(2, imports)
            + section(3, functions) + section(4, tables)
            + section(7, vec([name("any") + b"\x00" + leb(4)])) + section(9, elements)
            + section(10, vec(code)))


# Functions 2 and 3, the table's first and second entries: one waits, one does not.
WAITS, IDLE = 2, 3
AT_WAITS, AT_IDLE = TABLE_BASE, TABLE_BASE + 1
BODIES = [
    (TAKES_INT, call(WAIT)),                                              # 2 waits
    (TAKES_INT, b""),                                                     # 3 idle
    (TAKES_INT, arg(0) + arg(0) + call_indirect(TAKES_INT)),              # 4 any index
    (VOID, const(AT_IDLE) + const(0) + call(INVOKE_VI)),                  # 5 invokes idle
    (VOID, const(AT_WAITS) + const(0) + call(INVOKE_VI)),                 # 6 invokes waits
    (TAKES_INT, arg(0) + const(0) + call(INVOKE_VI)),                     # 7 invokes its arg
    (VOID, const(AT_IDLE) + call(7)),                                     # 8 passes idle
    (VOID, const(0) + const(AT_IDLE) + call_indirect(TAKES_INT)),         # 9 calls idle
    (TAKES_INT, b"\x03\x40\x0b" + arg(0) + const(0) + call(INVOKE_VI)),   # 10 a loop first
    (VOID, const(AT_IDLE) + call(10)),                                    # 11 passes idle
    (VOID, call(6)),                                                      # 12 calls 6
]


def on_paths(data):
    m = unwind_paths.Module(data)
    return unwind_paths.on_wait_paths(m, lambda f: m.imports[f][1], m.exports.get)


class OnWaitPaths(unittest.TestCase):
    def test_paths_through_direct_indirect_and_invoked_calls(self):
        self.assertEqual(on_paths(module(BODIES, [WAITS, IDLE])), {2, 4, 6, 10, 11, 12})

    def test_a_known_index_reaches_only_its_function(self):
        # 5, 8 and 9 call the idle one only; 7 is called with its index only. Were the table
        # the other way round, they would wait.
        swapped = [(kind, body.replace(const(AT_IDLE), const(99)).replace(
            const(AT_WAITS), const(AT_IDLE)).replace(const(99), const(AT_WAITS)))
            for kind, body in BODIES]
        self.assertEqual(on_paths(module(swapped, [WAITS, IDLE])),
                         {2, 4, 5, 7, 8, 9, 10, 11})

    def test_a_module_that_writes_its_table_is_refused(self):
        with self.assertRaises(SystemExit):
            on_paths(module(BODIES, [WAITS, IDLE], table_write=True))


if __name__ == "__main__":
    unittest.main()
