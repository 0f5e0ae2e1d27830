"""Reader of stored byte-code blocks (version 46.16), written from the
published block layout alone: version word, the seven constant pools,
methods, metadata, instances and classes, scripts, method bodies.

The tests use it to decode what the declaration compiler emitted and compare
it with the declaration source. Block() turns indexes into readable text:
namespaces as "kind:uri", QNames as "kind:uri::name"."""

import struct

NS_KINDS = {5: "private", 8: "namespace", 22: "package", 23: "internal",
            24: "protected", 25: "explicit", 26: "staticprotected"}
TRAIT_KINDS = {0: "slot", 1: "method", 2: "getter", 3: "setter", 4: "class", 6: "const"}
VALUE_KINDS = {0: "undefined", 1: "utf8", 3: "int", 4: "uint", 6: "double", 10: "false",
               11: "true", 12: "null"}


class Corrupt(Exception):
    pass


class Cursor:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def u8(self):
        if self.pos >= len(self.data):
            raise Corrupt("read past the end at %d" % self.pos)
        self.pos += 1
        return self.data[self.pos - 1]

    def u16(self):
        return self.u8() | (self.u8() << 8)

    def u30(self):
        v = 0
        for shift in range(0, 35, 7):
            b = self.u8()
            v |= (b & 0x7F) << shift
            if not b & 0x80:
                return v & 0xFFFFFFFF
        raise Corrupt("variable-length integer longer than 5 bytes")

    def s32(self):
        v = self.u30()
        return v - (1 << 32) if v & 0x80000000 else v

    def d64(self):
        return struct.unpack("<d", self.bytes(8))[0]

    def bytes(self, n):
        if self.pos + n > len(self.data):
            raise Corrupt("%d bytes past the end" % n)
        self.pos += n
        return self.data[self.pos - n:self.pos]


MULTINAME_FIELDS = {7: 2, 13: 2, 15: 1, 16: 1, 17: 0, 18: 0, 9: 2, 14: 2, 27: 1, 28: 1}


def read_block(data):
    """The block as plain lists and dicts of indexes."""
    cur = Cursor(data)
    minor, major = cur.u16(), cur.u16()
    if (major, minor) != (46, 16):
        raise Corrupt("version %d.%d" % (major, minor))

    def pool(read):
        return [None] + [read() for _ in range(max(cur.u30() - 1, 0))]

    b = {"ints": pool(cur.s32), "uints": pool(cur.u30), "doubles": pool(cur.d64)}
    b["strings"] = pool(lambda: cur.bytes(cur.u30()).decode("utf-8", errors="surrogatepass"))
    b["strings"][0] = ""
    b["namespaces"] = pool(lambda: (cur.u8(), cur.u30()))
    b["nssets"] = pool(lambda: [cur.u30() for _ in range(cur.u30())])

    def multiname():
        kind = cur.u8()
        if kind == 29:
            base, count, param = cur.u30(), cur.u30(), cur.u30()
            if count != 1:
                raise Corrupt("type name with %d parameters" % count)
            return (kind, base, param)
        if kind not in MULTINAME_FIELDS:
            raise Corrupt("multiname kind %d" % kind)
        return (kind,) + tuple(cur.u30() for _ in range(MULTINAME_FIELDS[kind]))
    b["multinames"] = pool(multiname)

    b["methods"] = []
    for _ in range(cur.u30()):
        m = {"param_count": cur.u30()}
        m["return"] = cur.u30()
        m["params"] = [cur.u30() for _ in range(m["param_count"])]
        m["name"] = cur.u30()
        m["flags"] = cur.u8()
        m["options"] = [(cur.u30(), cur.u8()) for _ in range(cur.u30())] if m["flags"] & 0x08 else []
        m["param_names"] = [cur.u30() for _ in range(m["param_count"])] if m["flags"] & 0x80 else []
        b["methods"].append(m)

    b["metadata"] = []
    for _ in range(cur.u30()):
        name = cur.u30()
        count = cur.u30()
        keys = [cur.u30() for _ in range(count)]  # every key, then every value
        items = list(zip(keys, [cur.u30() for _ in range(count)]))
        b["metadata"].append({"name": name, "items": items})

    def traits():
        out = []
        for _ in range(cur.u30()):
            t = {"name": cur.u30()}
            kind_byte = cur.u8()
            t["kind"], t["attrs"] = kind_byte & 0x0F, kind_byte & 0xF0
            if t["kind"] in (0, 6):
                t["slot_id"], t["type"], t["value"] = cur.u30(), cur.u30(), cur.u30()
                t["value_kind"] = cur.u8() if t["value"] else None
            elif t["kind"] in (1, 2, 3):
                t["disp_id"], t["method"] = cur.u30(), cur.u30()
            elif t["kind"] == 4:
                t["slot_id"], t["class"] = cur.u30(), cur.u30()
            else:
                raise Corrupt("trait kind %d" % t["kind"])
            t["metadata"] = [cur.u30() for _ in range(cur.u30())] if kind_byte & 0x40 else []
            out.append(t)
        return out

    count = cur.u30()
    b["instances"] = []
    for _ in range(count):
        i = {"name": cur.u30(), "super": cur.u30(), "flags": cur.u8()}
        i["protected_ns"] = cur.u30() if i["flags"] & 0x08 else None
        i["interfaces"] = [cur.u30() for _ in range(cur.u30())]
        i["iinit"] = cur.u30()
        i["traits"] = traits()
        b["instances"].append(i)
    b["classes"] = [{"cinit": cur.u30(), "traits": traits()} for _ in range(count)]
    b["scripts"] = [{"init": cur.u30(), "traits": traits()} for _ in range(cur.u30())]
    b["bodies"] = []
    for _ in range(cur.u30()):
        body = {"method": cur.u30(), "max_stack": cur.u30(), "local_count": cur.u30(),
                "init_scope": cur.u30(), "max_scope": cur.u30()}
        body["code"] = cur.bytes(cur.u30())
        body["exceptions"] = [tuple(cur.u30() for _ in range(5)) for _ in range(cur.u30())]
        body["traits"] = traits()
        b["bodies"].append(body)
    b["trailing"] = len(data) - cur.pos
    return b


class Block:
    """A decoded block with helpers that turn indexes into text."""

    def __init__(self, data):
        self.raw = read_block(data)

    def s(self, i):
        return self.raw["strings"][i]

    def ns(self, i):
        if i == 0:
            return "*"
        kind, name = self.raw["namespaces"][i]
        return "%s:%s" % (NS_KINDS.get(kind, str(kind)), self.s(name))

    def nsset(self, i):
        return [self.ns(n) for n in self.raw["nssets"][i]]

    def mn(self, i):
        if i == 0:
            return "*"
        m = self.raw["multinames"][i]
        kind = m[0]
        at = "@" if kind in (13, 16, 18, 14, 28) else ""
        if kind in (7, 13):
            return "%s%s::%s" % (at, self.ns(m[1]), self.s(m[2]) if m[2] else "*")
        if kind in (15, 16):
            return "rtqname(%s%s)" % (at, self.s(m[1]))
        if kind in (17, 18):
            return "rtqnamelate(%s)" % at
        if kind in (9, 14):
            return "multiname(%s%s)" % (at, self.s(m[1]))
        if kind in (27, 28):
            return "multinamelate(%s)" % at
        return "%s.<%s>" % (self.mn(m[1]), self.mn(m[2]))

    def mn_kind(self, i):
        return self.raw["multinames"][i][0]

    def value(self, index, kind):
        """A default value: ("default",) for index 0, else (kind name, value)."""
        if index == 0:
            return ("default",)
        if kind == 1:
            return ("utf8", self.s(index))
        if kind == 3:
            return ("int", self.raw["ints"][index])
        if kind == 4:
            return ("uint", self.raw["uints"][index])
        if kind == 6:
            return ("double", self.raw["doubles"][index])
        if kind in (10, 11, 12):
            return (VALUE_KINDS[kind],)
        if kind in NS_KINDS:
            return ("namespace", self.ns(index))
        raise Corrupt("value kind %d" % kind)

    def metadata(self, i):
        m = self.raw["metadata"][i]
        return (self.s(m["name"]), [(self.s(k) if k else "", self.s(v)) for k, v in m["items"]])

    def trait(self, t):
        out = {"name": self.mn(t["name"]), "kind": TRAIT_KINDS[t["kind"]], "attrs": t["attrs"]}
        if t["kind"] in (0, 6):
            out["slot_id"] = t["slot_id"]
            out["type"] = self.mn(t["type"])
            out["value"] = self.value(t["value"], t["value_kind"])
        elif t["kind"] in (1, 2, 3):
            out["method"] = t["method"]
        else:
            out["slot_id"], out["class"] = t["slot_id"], t["class"]
        if t["metadata"]:
            out["metadata"] = [self.metadata(i) for i in t["metadata"]]
        return out

    def traits(self, lst):
        return [self.trait(t) for t in lst]

    def method(self, i):
        m = self.raw["methods"][i]
        out = {"name": self.s(m["name"]), "return": self.mn(m["return"]),
               "params": [self.mn(p) for p in m["params"]], "flags": m["flags"]}
        if m["options"]:
            out["options"] = [self.value(v, k) for v, k in m["options"]]
        if m["param_names"]:
            out["param_names"] = [self.s(n) for n in m["param_names"]]
        return out
