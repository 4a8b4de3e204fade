#!/usr/bin/python3
"""Reads back a compound file holding one stream, for the compound file tests.

Usage: /usr/bin/python3 cfb_check.py FILE STREAM SIZE

The stream STREAM is expected to hold the test pattern of SIZE bytes: the
little-endian 32-bit words 0x5A000000, 0x5A000001, ... cut after SIZE bytes.

Three readers look at FILE:
  - olefile, opened with raise_defects=DEFECT_INCORRECT;
  - xlrd's compound document reader (its warnings are counted);
  - a walk of the header, DIFAT, FAT, mini FAT and directory done here, which
    checks every sector of the file is used exactly once and marked right.

Output, one key=value per line:
  file_size=N            bytes on disk
  fat_sectors=N difat_sectors=N minifat_sectors=N   from the header
  sectors=N              sectors the FAT marks as used
  size_matches=1         file_size == 512 * (1 + sectors)
  storage=mini|regular   where the stream's bytes live
  olefile_issues=N       defects olefile recorded below DEFECT_INCORRECT
  olefile_match=1        olefile read exactly the pattern
  xlrd_warnings=N        lines xlrd's reader logged
  xlrd_match=1           xlrd read exactly the pattern
  structure=ok           or the first structural fault found
Exit code 1 with a message on stderr when a reader raises.
"""

import array
import io
import os
import struct
import sys

import olefile
from xlrd import compdoc

SECTOR = 512
MINI_SECTOR = 64
CUTOFF = 4096
DIFSECT, FATSECT, ENDOFCHAIN, FREESECT = 0xFFFFFFFC, 0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFF
NOSTREAM = 0xFFFFFFFF


def pattern(size):
    words = array.array('I', range(0x5A000000, 0x5A000000 + (size + 3) // 4))
    if sys.byteorder != 'little':
        words.byteswap()
    return words.tobytes()[:size]


class Fault(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Fault(message)


def sector(data, sid):
    start = SECTOR * (sid + 1)
    return data[start:start + SECTOR]


def u32s(block):
    return struct.unpack('<%dI' % (len(block) // 4), block)


def walk(table, first, owner, used, what):
    """Follows a chain, marks its sectors in `used`, returns them."""
    chain = []
    sid = first
    while sid != ENDOFCHAIN:
        expect(sid < len(used), '%s: sector %d outside the file' % (what, sid))
        expect(used[sid] is None, '%s: sector %d already used by %s' % (what, sid, used[sid]))
        used[sid] = owner
        chain.append(sid)
        sid = table[sid]
    return chain


def check_header(h):
    expect(h[0:8] == bytes.fromhex('D0CF11E0A1B11AE1'), 'bad signature')
    expect(h[8:24] == bytes(16), 'header class id not zero')
    minor, major, order, shift, mini_shift = struct.unpack('<5H', h[24:34])
    expect((minor, major, order, shift, mini_shift) == (0x3E, 3, 0xFFFE, 9, 6),
           'header version fields %r' % ((minor, major, order, shift, mini_shift),))
    expect(h[34:44] == bytes(10), 'reserved header bytes or directory sector count not zero')
    expect(struct.unpack('<I', h[52:56])[0] == 0, 'transaction signature not zero')
    expect(struct.unpack('<I', h[56:60])[0] == CUTOFF, 'mini stream cutoff not 4096')


def check_structure(data, stream_name, out):
    h = data[:SECTOR]
    check_header(h)
    (fat_count, dir_first, _, _, minifat_first, minifat_count, difat_first,
     difat_count) = struct.unpack('<8I', h[44:76])
    out['fat_sectors'] = fat_count
    out['difat_sectors'] = difat_count
    out['minifat_sectors'] = minifat_count
    expect(len(data) % SECTOR == 0 and len(data) >= SECTOR, 'file size not whole sectors')
    total = len(data) // SECTOR - 1
    used = [None] * total

    # FAT sector ids: the header's 109 slots, then the DIFAT chain.
    ids = list(u32s(h[76:512]))
    difat_sids = []
    sid = difat_first
    while sid != ENDOFCHAIN:
        expect(sid < total and len(difat_sids) < difat_count + 1, 'DIFAT chain broken')
        difat_sids.append(sid)
        entries = u32s(sector(data, sid))
        ids.extend(entries[:-1])
        sid = entries[-1]
    expect(len(difat_sids) == difat_count, 'DIFAT sector count differs from the header')
    fat_sids = ids[:fat_count]
    expect(all(s != FREESECT for s in fat_sids), 'missing FAT sector id')
    expect(all(s == FREESECT for s in ids[fat_count:]), 'unused DIFAT slot not FREESECT')

    fat = []
    for s in fat_sids:
        expect(s < total, 'FAT sector %d outside the file' % s)
        fat.extend(u32s(sector(data, s)))
    expect(all(e == FREESECT for e in fat[total:]), 'FAT entry past the end of the file in use')
    last_used = max((i for i, e in enumerate(fat) if e != FREESECT), default=-1)
    out['sectors'] = last_used + 1

    for s in fat_sids:
        expect(fat[s] == FATSECT, 'FAT sector %d not marked FATSECT' % s)
        used[s] = 'FAT'
    for s in difat_sids:
        expect(fat[s] == DIFSECT, 'DIFAT sector %d not marked DIFSECT' % s)
        used[s] = 'DIFAT'
    expect(fat.count(FATSECT) == fat_count, 'stray FATSECT entries')
    expect(fat.count(DIFSECT) == difat_count, 'stray DIFSECT entries')

    dir_chain = walk(fat, dir_first, 'directory', used, 'directory')
    directory = b''.join(sector(data, s) for s in dir_chain)
    entries = [directory[i:i + 128] for i in range(0, len(directory), 128)]
    root, stream = entries[0], entries[1]
    empty = bytes(68) + b'\xff' * 12 + bytes(48)
    expect(all(e == empty for e in entries[2:]), 'unused directory entry not in the empty form')

    def fields(e):
        name_len = struct.unpack('<H', e[64:66])[0]
        name = e[:name_len - 2].decode('utf-16-le')
        left, right, child = struct.unpack('<3I', e[68:80])
        start, size = struct.unpack('<IQ', e[116:128])
        return name, e[66], e[67], left, right, child, start, size

    r_name, r_type, r_colour, r_left, r_right, r_child, r_start, r_size = fields(root)
    expect((r_name, r_type, r_colour) == ('Root Entry', 5, 1), 'root entry fields')
    expect((r_left, r_right, r_child) == (NOSTREAM, NOSTREAM, 1), 'root entry links')
    s_name, s_type, s_colour, s_left, s_right, s_child, s_start, s_size = fields(stream)
    expect((s_name, s_type, s_colour) == (stream_name, 2, 1), 'stream entry fields')
    expect((s_left, s_right, s_child) == (NOSTREAM,) * 3, 'stream entry links')
    expect(stream[80:116] == bytes(36), 'stream class id, state or times not zero')

    minifat_chain = walk(fat, minifat_first, 'mini FAT', used, 'mini FAT')
    expect(len(minifat_chain) == minifat_count, 'mini FAT length differs from the header')
    mini_chain = walk(fat, r_start, 'mini stream', used, 'mini stream')
    expect(len(mini_chain) == -(-r_size // SECTOR), 'mini stream sectors do not fit its size')
    if s_size >= CUTOFF:
        out['storage'] = 'regular'
        chain = walk(fat, s_start, 'stream', used, 'stream')
        expect(len(chain) == -(-s_size // SECTOR), 'stream chain length does not fit its size')
        expect(r_size == 0 and minifat_count == 0, 'mini stream without a small stream')
    else:
        out['storage'] = 'mini'
        minifat = [e for s in minifat_chain for e in u32s(sector(data, s))]
        mini_used = [None] * (r_size // MINI_SECTOR)
        chain = walk(minifat, s_start, 'stream', mini_used, 'mini stream chain')
        expect(len(chain) == -(-s_size // MINI_SECTOR), 'mini chain length does not fit the size')
        expect(None not in mini_used, 'mini stream longer than its stream')
        expect(all(e == FREESECT for e in minifat[len(mini_used):]), 'stray mini FAT entries')
    expect(None not in used, 'sector %s of the file belongs to nothing' %
           (used.index(None) if None in used else -1))
    return s_size


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: cfb_check.py FILE STREAM SIZE')
    path, name, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(path, 'rb') as f:
        data = f.read()
    expected = pattern(size)
    out = {'file_size': len(data)}
    try:
        check_structure(data, name, out)
        out['structure'] = 'ok'
    except (Fault, IndexError, struct.error, UnicodeDecodeError) as e:
        out['structure'] = str(e) or type(e).__name__
    if 'sectors' in out:
        out['size_matches'] = int(len(data) == SECTOR * (1 + out['sectors']))

    try:
        ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
        out['olefile_issues'] = len(ole.parsing_issues)
        out['olefile_match'] = int(ole.openstream(name).read() == expected)
        ole.close()
    except Exception as e:
        sys.exit('olefile: %s: %s' % (type(e).__name__, e))

    log = io.StringIO()
    try:
        doc = compdoc.CompDoc(data, logfile=log)
        out['xlrd_match'] = int(doc.get_named_stream(name) == expected)
    except Exception as e:
        sys.exit('xlrd: %s: %s' % (type(e).__name__, e))
    out['xlrd_warnings'] = len(log.getvalue().splitlines())

    for key, value in out.items():
        print('%s=%s' % (key, value))


if __name__ == '__main__':
    main()
