#!/usr/bin/env python3
"""Checks a DLL's public header against its .def file.

    exportcheck.py DLL DEFFILE PREPROCESSED HEADER OUTPUT

PREPROCESSED is the header run through the C++ preprocessor (with line markers); only the
declarations that come from HEADER itself count, not those of the headers it includes.

Every .def entry must be declared by the header: an entry without a declaration is an error
here. For the other direction the script writes OUTPUT, a program that takes the address of
every function and every extern object the header declares; it is linked against the DLL's
import library alone, so a declaration without an export fails the link with the missing
name.
"""
import os
import re
import sys

TOKEN = re.compile(r'''
    (?P<str>"(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*')
  | (?P<id>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<num>\.?[0-9](?:[eEpP][+-]|[A-Za-z0-9_.])*)
  | (?P<op>::|->|[{}()\[\];,=*&<>:.~!%^|+\-/?#])
  | (?P<space>\s+)
''', re.VERBOSE)

# Statements that declare nothing a DLL must export.
SKIP_FIRST = {'typedef', 'static_assert', '_Static_assert', 'static', 'inline', 'using',
              'template', 'namespace'}
# These start a declaration of a type, unless a function returning one follows.
RECORD = {'enum', 'union', 'struct', 'class'}


class Unreadable(Exception):
    pass


def header_text(preprocessed, header):
    """The lines of the preprocessor output that come from the header itself."""
    want = os.path.realpath(header)
    keep = []
    ours = False
    marker = re.compile(r'^#\s*(?:line\s+)?\d+\s+"((?:\\.|[^"\\])*)"')
    with open(preprocessed, encoding='utf-8', errors='replace') as f:
        for line in f:
            m = marker.match(line)
            if m:
                name = m.group(1).replace('\\\\', '\\')
                ours = os.path.realpath(name) == want
                continue
            if ours:
                keep.append(line)
    return ''.join(keep)


def tokens(text):
    pos = 0
    out = []
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise Unreadable('unexpected character %r' % text[pos])
        pos = m.end()
        if m.lastgroup != 'space':
            out.append(m.group(m.lastgroup))
    return out


def statements(toks):
    """Top-level statements, each a list of tokens, with extern "C" blocks opened up.
    Function bodies and braces of records stay inside their statement."""
    out = []
    cur = []
    depth = 0
    linkage = 0          # open extern "C" { blocks
    i = 0
    while i < len(toks):
        t = toks[i]
        if (depth == 0 and not cur and t == 'extern' and i + 2 < len(toks)
                and toks[i + 1] == '"C"' and toks[i + 2] == '{'):
            linkage += 1
            i += 3
            continue
        if depth == 0 and t == '}' and linkage:
            if cur:
                raise Unreadable('unfinished statement: ' + ' '.join(cur))
            linkage -= 1
            i += 1
            continue
        if t == '{':
            depth += 1
        elif t == '}':
            depth -= 1
            if depth < 0:
                raise Unreadable('unbalanced braces')
            # A definition (an inline function) ends at its closing brace.
            if depth == 0 and '(' in cur and cur[cur.index('(') - 1] != '=' \
                    and (i + 1 >= len(toks) or toks[i + 1] != ';'):
                cur.append(t)
                out.append(cur)
                cur = []
                i += 1
                continue
        if t == ';' and depth == 0:
            if cur:
                out.append(cur)
            cur = []
        else:
            cur.append(t)
        i += 1
    if cur or depth or linkage:
        raise Unreadable('unfinished statement at the end: ' + ' '.join(cur))
    return out


def strip_attributes(stmt):
    out = []
    i = 0
    while i < len(stmt):
        if stmt[i] in ('__attribute__', '__declspec') and i + 1 < len(stmt) and stmt[i + 1] == '(':
            depth = 0
            while i < len(stmt):
                if stmt[i] == '(':
                    depth += 1
                elif stmt[i] == ')':
                    depth -= 1
                    if depth == 0:
                        break
                i += 1
            i += 1
            continue
        out.append(stmt[i])
        i += 1
    return out


def declared(stmt):
    """(kind, name) for a function or extern object declaration, else None."""
    stmt = strip_attributes(stmt)
    if not stmt or stmt[0] in SKIP_FIRST:
        return None
    if stmt[0] == 'extern' and len(stmt) > 1 and stmt[1] in SKIP_FIRST:
        return None
    if '{' in stmt:          # a record or an inline definition
        return None
    if stmt[0] in RECORD and '(' not in stmt:
        return None
    if '(' in stmt:
        k = stmt.index('(')
        name = stmt[k - 1] if k else ''
        if not re.fullmatch(r'[A-Za-z_]\w*', name) or name in ('const', 'volatile'):
            raise Unreadable('cannot tell what this declares: ' + ' '.join(stmt))
        return 'function', name
    if stmt[0] == 'extern':
        cut = len(stmt)
        for stop in ('[', '='):
            if stop in stmt:
                cut = min(cut, stmt.index(stop))
        names = [t for t in stmt[1:cut] if re.fullmatch(r'[A-Za-z_]\w*', t)]
        if not names:
            raise Unreadable('cannot tell what this declares: ' + ' '.join(stmt))
        return 'data', names[-1]
    return None


def def_exports(path):
    names = []
    section = None
    with open(path, encoding='utf-8') as f:
        for raw in f:
            line = raw.split(';', 1)[0].strip()
            if not line:
                continue
            word = line.split()[0]
            if word.upper() in ('LIBRARY', 'NAME', 'DESCRIPTION', 'VERSION', 'HEAPSIZE',
                                'STACKSIZE', 'SECTIONS'):
                section = word.upper()
                continue
            if word.upper() == 'EXPORTS':
                section = 'EXPORTS'
                rest = line.split(None, 1)[1:] or []
                if not rest:
                    continue
                line = rest[0]
                word = line.split()[0]
            if section == 'EXPORTS':
                # name[=internal] [@ordinal] [NONAME] [DATA] [PRIVATE]
                names.append(word.split('=', 1)[0])
    return names


def main(argv):
    if len(argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    dll, deffile, preprocessed, header, output = argv[1:]
    hname = os.path.basename(header)
    try:
        decls = []
        for stmt in statements(tokens(header_text(preprocessed, header))):
            d = declared(stmt)
            if d and d not in decls:
                decls.append(d)
    except Unreadable as e:
        sys.stderr.write('%s: %s\n' % (header, e))
        return 1
    declared_names = {name for _, name in decls}
    exports = def_exports(deffile)
    missing = [n for n in exports if n not in declared_names]
    if missing:
        for n in missing:
            sys.stderr.write('%s: %s.dll exports %s, but %s does not declare it\n'
                             % (deffile, dll, n, hname))
        return 1

    lines = [
        '// Generated from %s and %s: the address of everything the header declares,' % (hname, os.path.basename(deffile)),
        '// resolved through the import library of %s.dll alone. The table has external' % dll,
        '// linkage, so the compiler keeps every reference for the linker to resolve.',
        '#include "%s"' % hname,
        '',
        'extern const void* const kDeclared[];',
        'const void* const kDeclared[] = {',
    ]
    for kind, name in decls:
        lines.append('    (const void*)&%s,' % name)
    lines += ['    nullptr', '};', '', 'int main()', '{', '    return 0;', '}']
    text = '\n'.join(lines) + '\n'
    old = None
    if os.path.exists(output):
        with open(output, encoding='utf-8') as f:
            old = f.read()
    if old != text:
        with open(output, 'w', encoding='utf-8') as f:
            f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
