# Oracle for the XML parser tests: the events python's pyexpat (the same libexpat) delivers,
# under the parser's rules: namespace separator '^', local names only, each text run with
# its leading white space removed (runs left empty and empty comments are dropped), depth
# counted as the parser does, text as hexadecimal UTF-8. Documents of 262144 bytes or more
# are fed in the same 262144-byte pieces. Usage: xml_events.py <file>; on a parse error it
# prints "ERROR <pyexpat.ErrorString(code)>".
import sys
import xml.parsers.expat as expat

PIECE = 262144
WS = ' \t\n\v\f\r'
data = open(sys.argv[1], 'rb').read()
p = expat.ParserCreate(namespace_separator='^')
out = []
depth = 0


def local(name):
    parts = name.split('^')
    if parts and parts[-1] == '':
        parts.pop()
    return parts[1] if len(parts) >= 2 else name


def start(name, attrs):
    global depth
    pairs = ' '.join('%s=%s' % (k, attrs[k]) for k in sorted(attrs))
    out.append('S %d %s [%s]' % (depth, local(name), pairs))
    depth += 1


def end(name):
    global depth
    out.append('E %d %s' % (depth, local(name)))
    depth -= 1


def chars(text):
    text = text.lstrip(WS)
    if text:
        out.append('T %d %s' % (depth, text.encode('utf-8').hex()))


def comment(text):
    if text:
        out.append('C %d %s' % (depth, text.encode('utf-8').hex()))


p.StartElementHandler = start
p.EndElementHandler = end
p.CharacterDataHandler = chars
p.CommentHandler = comment
try:
    if len(data) < PIECE:
        p.Parse(data, True)
    else:
        off = 0
        while len(data) - off >= PIECE:
            p.Parse(data[off:off + PIECE], False)
            off += PIECE
        p.Parse(data[off:], True)
except expat.ExpatError as e:
    print('ERROR ' + expat.ErrorString(e.code))
    sys.exit(0)
for line in out:
    print(line)
