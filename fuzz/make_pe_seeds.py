#!/usr/bin/env python3
# Writes the pe target's seed and the reproducers of the loader's two past findings:
# small PE32 DLLs laid out byte by byte (headers, one section at RVA 0x1000 that ends
# the image), as tests/binary/pe_file.h lays them out. Run from the tree's root:
#   fuzz/make_pe_seeds.py
import struct

HEADERS = 0x200
SECTION_RVA = 0x1000


class Pe:
    def __init__(self, section_size=0x1000):
        self.size = section_size
        b = bytearray(HEADERS + section_size)
        pe = 0x40
        coff = pe + 4
        opt = coff + 20
        struct.pack_into('<H', b, 0, 0x5a4d)
        struct.pack_into('<I', b, 0x3c, pe)
        struct.pack_into('<I', b, pe, 0x4550)
        struct.pack_into('<HH', b, coff, 0x14c, 1)
        struct.pack_into('<HH', b, coff + 16, 0xe0, 0x2102)
        struct.pack_into('<H', b, opt, 0x10b)
        struct.pack_into('<III', b, opt + 28, 0x10000000, 0x1000, 0x200)
        struct.pack_into('<I', b, opt + 56, SECTION_RVA + section_size)
        struct.pack_into('<I', b, opt + 60, HEADERS)
        struct.pack_into('<I', b, opt + 92, 16)
        table = opt + 0xe0
        b[table:table + 5] = b'.data'
        struct.pack_into('<IIII', b, table + 8, section_size, SECTION_RVA, section_size, HEADERS)
        struct.pack_into('<I', b, table + 36, 0xc0000040)
        self.b = b
        self.directories = opt + 96

    def at(self, rva):
        return HEADERS + rva - SECTION_RVA

    def put32(self, rva, value):
        struct.pack_into('<I', self.b, self.at(rva), value)

    def put16(self, rva, value):
        struct.pack_into('<H', self.b, self.at(rva), value)

    def name(self, rva, text):
        data = text.encode() + b'\0'
        self.b[self.at(rva):self.at(rva) + len(data)] = data
        return rva + len(data)

    def directory(self, which, rva, size):
        struct.pack_into('<II', self.b, self.directories + 8 * which, rva, size)

    def exports(self, at, names, claimed_names=None):
        n = len(names)
        functions, table, ordinals = at + 40, at + 40 + 4 * n, at + 40 + 8 * n
        text = ordinals + 2 * n
        text = (text + 3) & ~3
        self.put32(at + 16, 1)
        self.put32(at + 20, n)
        self.put32(at + 24, n if claimed_names is None else claimed_names)
        self.put32(at + 28, functions)
        self.put32(at + 32, table)
        self.put32(at + 36, ordinals)
        for i, export in enumerate(names):
            self.put32(functions + 4 * i, text)
            self.put32(table + 4 * i, text)
            self.put16(ordinals + 2 * i, i)
            text = self.name(text, export)
        self.directory(0, at, text - at)

    def descriptor(self, at, lookup, dll_name, iat):
        self.put32(at, lookup)
        self.put32(at + 12, dll_name)
        self.put32(at + 16, iat)

    def write(self, path):
        with open(path, 'wb') as f:
            f.write(self.b)


# A small well-formed DLL: two exports, two served imports of KERNEL32.dll.
dll = Pe()
dll.exports(0x1000, ['Create_Script', 'SSGM_Check_Version'])
imports = 0x1200
lookup, iat, names = 0x1300, 0x1340, 0x1380
dll.name(0x1400, 'KERNEL32.dll')
dll.descriptor(imports, lookup, 0x1400, iat)
for i, function in enumerate(['GetLastError', 'Sleep']):
    entry = names + 0x20 * i
    dll.name(entry + 2, function)
    dll.put32(lookup + 4 * i, entry)
    dll.put32(iat + 4 * i, entry)
dll.directory(1, imports, 40)
dll.write('fuzz/corpus/pe/small.dll')

# An export directory that claims 4294967295 names: its walk must be refused by the
# room of the image, not run.
claims = Pe()
claims.exports(0x1000, ['A', 'B'], claimed_names=0xffffffff)
claims.write('fuzz/reproducers/pe/export_names_4294967295.dll')

# 600 import descriptors sharing one lookup table of 1500 entries: walked in full, that
# is a walk of 900000 imports; it must be refused at the second descriptor.
count, entries = 600, 1500
shared = Pe(0x5000)
descriptors = 0x1000
table = descriptors + 20 * count + 20
name, dll_name = 0x5e00, 0x5f00
shared.name(name + 2, 'N')
shared.name(dll_name, 'KERNEL32.dll')
for i in range(entries):
    shared.put32(table + 4 * i, name)
for d in range(count):
    shared.descriptor(descriptors + 20 * d, table, dll_name, table)
shared.directory(1, descriptors, 20 * count + 20)
shared.write('fuzz/reproducers/pe/import_descriptors_sharing_a_table.dll')
