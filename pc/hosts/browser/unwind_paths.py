#!/usr/bin/env python3
"""Which functions of the browser program can be on the stack when it waits.

The program waits (for a key, for a tone's end) in imports that unwind the wasm stack, and
every frame between the entry and such an import must carry Asyncify's instrumentation. This
finds them all from the linked module itself: a direct call is an edge; an indirect call, by
call_indirect or through the exception glue's invoke_<sig> imports, is an edge to the
table's function at its index when that index is known to be a constant (pushed in the
straight code before the call, or an argument that every direct call passes as a constant
to a function neither exported nor in the table), and to every function of the table with
that signature otherwise (the only ones the call can reach without a trap; the table is
filled at instantiation and never written, which the check makes sure of). A function is on
a wait's path when a wait is reachable from it.

  build LINKED JS EMCC ARGS...
      marks the functions on a wait's path in LINKED (the linker's module, with names) by
      renaming them PREFIX + name, finishes it with EMCC --post-link ARGS and Asyncify's
      only-list "*PREFIX*", checks the result and writes JS and its .wasm beside it. The
      optimiser may merge or make functions on the way; any the check finds uninstrumented
      join the list by name and the module is finished again.
  check WASM JS
      fails unless every function on a wait's path in the finished module (names from the
      glue's import and export maps) is instrumented: reads Asyncify's state, the global
      that its runtime's four functions set.
"""
import json
import os
import re
import shutil
import subprocess
import sys

PREFIX = "qz_waits$"
# The imports that unwind: the program's EM_ASYNC_JS functions and emscripten's own list.
WAITS = re.compile(
    r"^(__asyncjs__.*|emscripten_sleep|emscripten_wget|emscripten_wget_data|emscripten_idb_.*"
    r"|SDL_Delay|emscripten_scan_registers|emscripten_lazy_load_code|emscripten_fiber_swap"
    r"|fd_sync|__wasi_fd_sync|_emval_await|_dlopen_js)$")
INVOKE = re.compile(r"^invoke_(\w+)$")


class Reader:
    def __init__(self, data, pos=0, end=None):
        self.data, self.pos = data, pos
        self.end = len(data) if end is None else end

    def byte(self):
        b = self.data[self.pos]
        self.pos += 1
        return b

    def uleb(self):
        return self.leb(signed=False)

    def sleb(self):
        return self.leb(signed=True)

    def leb(self, signed):
        result = shift = 0
        while True:
            b = self.byte()
            result |= (b & 0x7F) << shift
            shift += 7
            if b < 0x80:
                return result - (1 << shift) if signed and b & 0x40 else result

    def skip_leb(self):
        while self.byte() >= 0x80:
            pass

    def bytes(self, n):
        self.pos += n
        return self.data[self.pos - n:self.pos]

    def name(self):
        return self.bytes(self.uleb()).decode("utf-8")


class Module:
    def __init__(self, data):
        if data[:8] != b"\0asm\1\0\0\0":
            raise SystemExit("not a wasm module")
        self.data = data
        self.types, self.imports, self.funcs, self.table = [], [], [], {}
        self.exports, self.bodies, self.sections = {}, [], []
        r = Reader(data, 8)
        while r.pos < len(data):
            head = r.pos
            sid, size = r.byte(), r.uleb()
            start = r.pos
            self.sections.append((sid, head, start, start + size))
            s = Reader(data, start, start + size)
            if sid == 1:
                for _ in range(s.uleb()):
                    if s.byte() != 0x60:
                        raise SystemExit("unexpected type form")
                    params = bytes(s.byte() for _ in range(s.uleb()))
                    results = bytes(s.byte() for _ in range(s.uleb()))
                    self.types.append((params, results))
            elif sid == 2:
                for _ in range(s.uleb()):
                    module, field, kind = s.name(), s.name(), s.byte()
                    if kind == 0:
                        self.imports.append((module, field))
                        self.funcs.append(s.uleb())
                    elif kind == 1:
                        s.byte()
                        _limits(s)
                    elif kind == 2:
                        _limits(s)
                    else:
                        s.bytes(2)
            elif sid == 3:
                self.funcs += [s.uleb() for _ in range(s.uleb())]
            elif sid == 7:
                for _ in range(s.uleb()):
                    name, kind, index = s.name(), s.byte(), s.uleb()
                    if kind == 0:
                        self.exports[name] = index
            elif sid == 9:
                for _ in range(s.uleb()):
                    self.table.update(_element_segment(s))
            elif sid == 10:
                for _ in range(s.uleb()):
                    length = s.uleb()
                    self.bodies.append((s.pos, s.pos + length))
                    s.pos += length
            r.pos = start + size

    def signature(self, func):
        return self.types[self.funcs[func]]

    def calls(self, func):
        """A defined function's calls and the globals it reads and sets.

        Each call is (callee, None, operands) for a direct call and (None, signature,
        operands) for call_indirect (its table index last); an operand is ("const", value)
        or ("local", index) of a local not yet set when the straight code before the call
        shows what pushed it, None otherwise.
        """
        start, end = self.bodies[func - len(self.imports)]
        r = Reader(self.data, start, end)
        for _ in range(r.uleb()):
            r.uleb()
            r.byte()
        code, calls, globals_read, globals_written, locals_set = [], [], set(), set(), set()
        loop_seen = False
        while r.pos < end:
            op, value = r.byte(), None
            effect = _EFFECTS.get(op)
            if op == 0x10:
                value = r.uleb()
                params, results = self.signature(value)
                effect = (len(params), len(results))
                calls.append((value, None, _operands(code, len(params))))
            elif op == 0x11:
                sig = self.types[r.uleb()]
                r.uleb()
                effect = (len(sig[0]) + 1, len(sig[1]))
                calls.append((None, sig, _operands(code, len(sig[0]) + 1)))
            elif op == 0x23:
                globals_read.add(r.uleb())
            elif op == 0x24:
                globals_written.add(r.uleb())
            elif op in (0x02, 0x03, 0x04):
                loop_seen |= op == 0x03
                if r.data[r.pos] in (0x40, 0x7F, 0x7E, 0x7D, 0x7C, 0x7B, 0x70, 0x6F):
                    r.pos += 1
                else:
                    r.skip_leb()
            elif op == 0x20:
                # Still the argument: nothing before it set the local, and no loop can
                # bring a later set back to it.
                value = r.uleb()
                if value in locals_set or loop_seen:
                    op = None
            elif op in (0x21, 0x22):
                locals_set.add(r.uleb())
            elif op == 0x26:
                raise SystemExit("the module writes its table: indirect calls unresolved")
            elif op in (0x0C, 0x0D, 0x25, 0xD2):
                r.skip_leb()
            elif op == 0x0E:
                for _ in range(r.uleb() + 1):
                    r.skip_leb()
            elif op == 0x1C:
                r.bytes(r.uleb())
            elif 0x28 <= op <= 0x3E:
                r.skip_leb()
                r.skip_leb()
            elif op in (0x3F, 0x40, 0xD0):
                r.byte()
            elif op == 0x41:
                value = r.sleb()
            elif op == 0x42:
                r.skip_leb()
            elif op == 0x43:
                r.bytes(4)
            elif op == 0x44:
                r.bytes(8)
            elif op == 0xFC:
                sub = r.uleb()
                if sub in (12, 14, 15, 17):
                    raise SystemExit("the module writes its table: indirect calls unresolved")
                imms = {8: 2, 9: 1, 10: 2, 11: 1, 13: 1, 16: 1}.get(sub, 0)
                for _ in range(imms):
                    r.skip_leb()
                effect = (1, 1) if sub < 8 else {8: (3, 0), 9: (0, 0), 10: (3, 0),
                                                  11: (3, 0)}.get(sub)
            elif op not in _EFFECTS and op not in (0x00, 0x05, 0x0B, 0x0F):
                raise SystemExit(f"opcode {op:#x} is not understood here")
            code.append((op, value, effect if op is not None else _EFFECTS[0x20]))
        return calls, globals_read, globals_written

    def names(self):
        """The name section's function names, and where the section lies."""
        for sid, head, start, end in self.sections:
            if sid != 0:
                continue
            r = Reader(self.data, start, end)
            if r.name() != "name":
                continue
            names = {}
            while r.pos < end:
                sub, size = r.byte(), r.uleb()
                if sub == 1:
                    s = Reader(self.data, r.pos, r.pos + size)
                    for _ in range(s.uleb()):
                        index = s.uleb()
                        names[index] = s.name()
                r.pos += size
            return names, (head, end)
        return {}, None


def _effects():
    """Operands popped and results pushed by the instructions that do not branch."""
    table = {0x01: (0, 0), 0x1A: (1, 0), 0x1B: (3, 1), 0x1C: (3, 1), 0x20: (0, 1),
             0x21: (1, 0), 0x22: (1, 1), 0x23: (0, 1), 0x24: (1, 0), 0x25: (1, 1),
             0x26: (2, 0), 0x3F: (0, 1), 0x40: (1, 1), 0x45: (1, 1), 0x50: (1, 1),
             0xD0: (0, 1), 0xD1: (1, 1), 0xD2: (0, 1)}
    for op in range(0x28, 0x36):
        table[op] = (1, 1)
    for op in range(0x36, 0x3F):
        table[op] = (2, 0)
    for op in range(0x41, 0x45):
        table[op] = (0, 1)
    unary = [*range(0x67, 0x6A), *range(0x79, 0x7C), *range(0x8B, 0x92),
             *range(0x99, 0xA0), *range(0xA7, 0xC5)]
    binary = [*range(0x46, 0x50), *range(0x51, 0x67), *range(0x6A, 0x79),
              *range(0x7C, 0x8B), *range(0x92, 0x99), *range(0xA0, 0xA7)]
    table.update({op: (1, 1) for op in unary})
    table.update({op: (2, 1) for op in binary})
    return table


_EFFECTS = _effects()


def _operands(code, count):
    """What pushed each of the top count values of the stack, deepest first."""
    return [_pushed(code, depth) for depth in reversed(range(count))]


def _pushed(code, depth):
    """The i32.const or local.get that pushed the value at this depth of the stack, if the
    straight code since the last branch or block shows it; None otherwise."""
    for op, value, effect in reversed(code):
        if effect is None:
            return None
        pops, pushes = effect
        if depth < pushes:
            if pushes == 1 and op in (0x41, 0x20):
                return ("const" if op == 0x41 else "local", value)
            return None
        depth += pops - pushes
    return None


def _leb(n):
    out = bytearray()
    while True:
        b, n = n & 0x7F, n >> 7
        out.append(b | (0x80 if n else 0))
        if not n:
            return bytes(out)


def _limits(r):
    flags = r.byte()
    r.uleb()
    if flags & 1:
        r.uleb()


def _const_expr(r):
    """The value of an offset given as i32.const."""
    if r.byte() != 0x41:
        raise SystemExit("a table offset that is not a constant is not understood here")
    value = r.sleb()
    if r.byte() != 0x0B:
        raise SystemExit("a table offset that is not a constant is not understood here")
    return value


def _element_segment(r):
    flags = r.uleb()
    if flags not in (0, 2):
        raise SystemExit(f"element segment form {flags} is not understood here")
    if flags == 2:
        r.uleb()
    offset = _const_expr(r)
    if flags == 2:
        r.byte()
    return {offset + i: r.uleb() for i in range(r.uleb())}


def _letters(signature):
    letter = {0x7F: "i", 0x7E: "j", 0x7D: "f", 0x7C: "d"}
    params, results = signature
    return (letter[results[0]] if results else "v") + "".join(letter[p] for p in params)


def on_wait_paths(module, import_name, export_for, callers=None):
    """The functions from which a wait is reachable, as a set of indices (and in callers,
    when given, each function's callers)."""
    by_signature = {}
    for func in set(module.table.values()):
        by_signature.setdefault(module.signature(func), set()).add(func)
    letters = {_letters(sig): funcs for sig, funcs in by_signature.items()}
    waits, invokes = set(), {}
    for func in range(len(module.imports)):
        name = import_name(func)
        # The glue names a library function's import _name, an EM_JS function name.
        if WAITS.match(name) or WAITS.match(name[1:]):
            waits.add(func)
        invoke = INVOKE.match(name)
        if invoke:
            invokes[func] = invoke.group(1)
    if not waits:
        raise SystemExit("no wait found among the module's imports")

    scans = {func: module.calls(func) for func in range(len(module.imports), len(module.funcs))}
    sites = {}
    for func, scan in scans.items():
        for callee, _, operands in scan[0]:
            if callee is not None:
                sites.setdefault(callee, []).append((func, operands))
    # A function that the table or the glue can call may get any argument.
    open_ended = set(module.table.values()) | set(module.exports.values())
    resolving = set()

    def constants(func, operand):
        """The constants an operand can be, or None when that is not known."""
        if operand is None:
            return None
        kind, value = operand
        if kind == "const":
            return {value}
        if value >= len(module.signature(func)[0]) or func in open_ended or func in resolving:
            return None
        resolving.add(func)
        found = set()
        for caller, operands in sites.get(func, ()):
            more = constants(caller, operands[value])
            if more is None:
                found = None
                break
            found |= more
        resolving.discard(func)
        return found

    def table_targets(func, operand, candidates):
        found = constants(func, operand)
        if found is None:
            return set(candidates)
        return {module.table[k] for k in found if k in module.table}

    callers = {} if callers is None else callers
    for func, scan in scans.items():
        for callee, sig, operands in scan[0]:
            if callee in invokes:
                # The glue calls the table's function at the index the first argument
                # gives (through dynCall_<sig>, which check() looks at).
                targets = table_targets(func, operands[0], letters.get(invokes[callee], ()))
            elif callee is not None:
                targets = {callee}
            else:
                targets = table_targets(func, operands[-1], by_signature.get(sig, ()))
            for target in targets:
                callers.setdefault(target, set()).add(func)
    reached, todo = set(waits), list(waits)
    while todo:
        for caller in callers.get(todo.pop(), ()):
            if caller not in reached:
                reached.add(caller)
                todo.append(caller)
    return {func for func in reached if func >= len(module.imports)}


def mark(linked, out):
    data = open(linked, "rb").read()
    module = Module(data)
    names, where = module.names()
    if where is None:
        raise SystemExit(f"{linked} has no name section")
    reached = on_wait_paths(module, lambda f: module.imports[f][1],
                            lambda name: module.exports.get(name))
    for func in reached:
        names[func] = PREFIX + names.get(func, f"f{func}")
    body = bytearray(_leb(len(names)))
    for index in sorted(names):
        encoded = names[index].encode("utf-8")
        body += _leb(index) + _leb(len(encoded)) + encoded
    r = Reader(data, where[0] + 1)
    r.uleb()
    r.name()
    kept = bytearray()
    while r.pos < where[1]:
        sub_start = r.pos
        sub, size = r.byte(), r.uleb()
        r.pos += size
        if sub != 1:
            kept += data[sub_start:r.pos]
    section = _leb(4) + b"name" + bytes([1]) + _leb(len(body)) + body + kept
    open(out, "wb").write(data[:where[0]] + bytes([0]) + _leb(len(section)) + section
                          + data[where[1]:])
    print(f"{len(reached)} of {len(module.bodies)} functions can be on the stack at a wait")


def check(wasm, glue):
    """The functions on a wait's path that the finished module leaves uninstrumented."""
    module = Module(open(wasm, "rb").read())
    js = open(glue, encoding="utf-8").read()
    if re.search(r"wasmTable\.(set|grow)\b|addFunction", js):
        raise SystemExit("the glue writes the table: indirect calls cannot be resolved")
    library = re.search(r"asmLibraryArg\s*=\s*\{([^}]*)\}", js)
    if not library:
        raise SystemExit(f"{glue}: no import map found")
    imported = dict(re.findall(r'"([^"]+)":\s*([\w$]+)', library.group(1)))
    exported = {name: short for name, short in
                re.findall(r'Module\["(\w+)"\]=Module\["asm"\]\["([^"]+)"\]', js)}

    def import_name(func):
        return imported.get(module.imports[func][1], module.imports[func][1])

    def export_for(name):
        # The glue calls export x _x; minified, it maps the name to the export's.
        if name in exported:
            return module.exports.get(exported[name])
        return module.exports.get(name[1:] if name.startswith("_") else name)

    starts = [export_for(f"_asyncify_{s}") for s in
              ("start_unwind", "stop_unwind", "start_rewind", "stop_rewind")]
    if None in starts:
        raise SystemExit("the module has no Asyncify runtime")
    # The state is the one global all four of Asyncify's runtime functions set.
    written = None
    for func in starts:
        sets = module.calls(func)[2]
        written = sets if written is None else written & sets
    if len(written) != 1:
        raise SystemExit("Asyncify's state global not found")
    state = written.pop()
    reached = on_wait_paths(module, import_name, export_for)
    # The exception glue's calls through the table pass through dynCall_<sig>.
    for name in set(exported) | set(module.exports):
        if name.startswith("dynCall_") and export_for(name) is not None:
            sig = module.signature(export_for(name))
            inner = (sig[0][1:], sig[1])
            if any(module.signature(f) == inner for f in set(module.table.values()) & reached):
                reached.add(export_for(name))
    missing = sorted(f for f in reached if state not in module.calls(f)[1])
    names = module.names()[0]
    print(f"{len(reached)} functions on a wait's path in {wasm}, {len(missing)} not "
          "instrumented")
    return [names.get(f, f"function {f}") for f in missing]


def strip_names(wasm):
    data = open(wasm, "rb").read()
    kept = bytearray(data[:8])
    for sid, head, start, end in Module(data).sections:
        if sid != 0 or Reader(data, start, end).name() != "name":
            kept += data[head:end]
    open(wasm, "wb").write(kept)


def pattern(name):
    """An only-list pattern for a name: the characters the list's parsers treat specially
    (separators, brackets, the command line's escapes) become wildcards."""
    return re.sub(r"[^A-Za-z0-9_:$&~ ]", "*", name)


def build(linked, js, emcc):
    work = os.path.splitext(linked)[0]
    marked, listed = work + ".marked.wasm", work + ".only.json"
    finished = os.path.join(work + ".post", os.path.basename(js))
    wasm = os.path.splitext(finished)[0] + ".wasm"
    os.makedirs(os.path.dirname(finished), exist_ok=True)
    mark(linked, marked)
    only = ["*" + PREFIX + "*", "dynCall_*", "legalfunc$invoke_*", "legalstub$dynCall_*"]
    for _ in range(5):
        with open(listed, "w", encoding="utf-8") as f:
            json.dump(only, f)
        subprocess.run(emcc + ["--post-link", marked, f"-sASYNCIFY_ONLY=@{listed}",
                               "--profiling-funcs", "-o", finished], check=True)
        missing = check(wasm, finished)
        if not missing:
            break
        if any(name.startswith("function ") for name in missing):
            raise SystemExit(f"unnamed functions on a wait's path: {missing}")
        only += [pattern(name) for name in missing]
    else:
        raise SystemExit("functions on a wait's path stay uninstrumented: " +
                         ", ".join(missing))
    strip_names(wasm)
    shutil.copy(wasm, os.path.splitext(js)[0] + ".wasm")
    shutil.copy(finished, js)


if __name__ == "__main__":
    if len(sys.argv) > 4 and sys.argv[1] == "build":
        build(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif len(sys.argv) == 4 and sys.argv[1] == "check":
        if check(sys.argv[2], sys.argv[3]):
            sys.exit(1)
    else:
        raise SystemExit(__doc__)
