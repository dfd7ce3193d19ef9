// The differential test's corpus: hostile URL inputs built from pieces that have fooled URL
// checks (backslashes, tabs and newlines, percent-encoded dots and hosts, numeric hosts,
// userinfo tricks, full-width and other look-alike code points), combined at random from a
// fixed seed and then mutated, so every run tests the same lines. Each line is a JSON array:
// [input] or [input, base].

const schemes = [
  "http", "https", "HTTPS", "hTTp", "ftp", "ws", "wss", "file", "FILE", "foo", "javascript",
  "data", "blob", "mailto", "web+demo", "git+ssh", "about", "h\ttp", "ht\ntps", "1http", "",
  "ｈｔｔｐｓ", "https\u0000",
];
const afterScheme = [
  ":", "://", ":/", ":\\\\", ":///", "://\\", ":\\/", ":\t//", ":/\\/", "://\n/", ":////", ": //",
];
const userinfos = [
  "", "", "", "user@", "user:pass@", ":@", "@", "a@b@", "good.example@", "user%40evil.example@",
  "u:p:q@", "%2540@", "evil.example\\@", "us\ter@", "@@", "good.example:443@", "ｕｓｅｒ@",
  "user:p@ss@", "a:b@c:d@", "%3A@", "u\u00e9:p\u00e9@",
];
const hosts = [
  "example.com", "EXAMPLE.COM", "example.com.", "example.com..", "exa%2Emple.com",
  "example%2ecom", "%65xample.com", "127.0.0.1", "127.1", "0x7f.1", "0x7F.0.0.1", "0177.0.0.1",
  "2130706433", "0x7f000001", "017700000001", "127.0.0.0x1", "256.256.256.256", "4294967295",
  "4294967296", "0x100000000", "1.2.3.4.5", "1.2.3.", "1..2", "09.1", "0x", "0x.0x.0", "1.0x",
  "foo.0x4", "foo.09", "[::1]", "[::ffff:127.0.0.1]", "[0:0:0:0:0:0:0:1]", "[1:2:3:4:5:6:7:8]",
  "[::]", "[1::]", "[::1.2.3.4]", "[::1.2.3.]", "[1:2:3:4:5:6:7:8:9]", "[v1.x]", "[::1",
  "::1]", "[fe80::1%25eth0]", "[0:0::0:1]", "[1:0:0:2::3:0]", "[::127.0.0.01]",
  "ｅｘａｍｐｌｅ．ｃｏｍ", "example\u3002com", "exam\u00ADple.com", "exam\u200Bple.com",
  "exam\u200Dple.com", "\u00e9xample.com", "EXAMPLE\u0301.com", "b\u00fccher.de",
  "xn--bcher-kva.de", "xn--a", "xn--", "xn--zca.xn--zca", "\u00df.de", "\u017f.com",
  "\u212Aelvin.com", "ex\u0430mple.com", "\u0430pple.com", "\u05D0\u05D1.com", "a\u05D0.com",
  "\u0661\u0662\u0663.com", "\uFF11\uFF12\uFF17.\uFF10.\uFF10.\uFF11", "127\u30020\u30020\u30021",
  "\u2466.com", "localhost", "LOCALHOST", "localhost.", "a<b", "a b", "a%20b", "a%00b", "a^b",
  "a|b", "a%b", "a%zzb", "%", "%25", "a\u0000b", "a\u007Fb", "exa\\mple.com", "a#b", "a?b",
  "a:b", "", " ", "..", ".", "a..b", "\uFFFD", "\u2028.com", "x.\uD83D\uDE00.com",
  "\u0661.A", "a\u200Cb", "\u0915\u094D\u200D\u0937", "xn--ls8h", "-x.com", "x-.com",
  "ab--c.com", "%E2%80%8B.com", "%ef%bc%85", "%F0%9F%92%A9.com", "%C0%AE", "%FF.com",
  "%30x7f.1", "0%2E0.0.1", "%31%32%37.1", "\uFF10\uFF58\uFF17\uFF46.1", "\u0130.com",
  "\u1E9E.de", "a\u3000b.com", "\u00A0example.com", "example.com\u00A0", "xn--tešla.com",
  "x\u0308.com", "\u0308x.com", "\uFE0F.com", "a.b.c.d.e.f", "1.2.3.4.",
];
const ports = [
  "", "", "", ":", ":80", ":443", ":21", ":0", ":65535", ":65536", ":99999999999999999999",
  ":08", ":0x50", ":-1", ":80a", ": 80", ":\t443", ":443\n", ":0000000000443", ":８０",
];
const paths = [
  "", "/", "/a/b/../c", "/a/./b", "/%2e%2E/x", "/.%2e/", "/a/%2e./b", "\\a\\..\\b", "/a\\b",
  "//double", "/C|/x", "/c:/x", "/ sp ace", "/\u00e9", "/%", "/%zz", "/{}^`", "/..", "/.",
  "/a/..", "/\u0000", "/\u0001x", "/a\tb", "/\u202E", "/<>\"", "/%2F", "/a;b=c", "/./../x",
  "/%2e", "/%2E%2e/%2e%2E", "/\uFF0E\uFF0E/", "/a/b/c/../../..", "/:@", "/'",
];
const queries = [
  "", "", "?", "?a=b", "?a b", "?'\"<>", "??", "?%", "?\u00e9", "?a=1&b=2", "?\u0000",
  "?`{}", "?#",
];
const fragments = ["", "", "#", "#f", "#a b", "#`", "#<>", "##", "#\u00e9", "#%", "#\u0000"];
const edges = ["", "", " ", "\t", "\n", "\u0000", "\u001f", "  \u0001", "\u000b"];
const insertions = [
  "\t", "\n", "\r", "\\", " ", "%", "@", ":", "/", "?", "#", ".", "[", "]", "%2e", "%2F", "%40",
  "\uFF0E", "\uFF0F", "\uFF20", "\u3002", "\u00AD", "\u200B", "\u0000", "\uFE68",
];
const bases = [
  "http://example.com/a/b?q#f", "https://user:pw@h.example:8080/p/q", "file:///C:/dir/file",
  "file://host/share/x", "foo://host/x/y", "sc:opaque", "about:blank", "http://[::1]/",
  "web+demo:/.//not-a-host/", "non-spec:/a/b",
];
const relatives = [
  "", "x", "../..", "./y", "//other.example/p", "\\\\other.example\\p", "?x", "#y", "C|",
  "/C:", "C|/x", "x:", "..\\..", "/..//a", "//", "///x", "\\", "?", "#", "..", "%2e%2e",
  "//user@evil.example", "/\\evil.example", "\\/evil.example", "//0x7f.1", "//[::1]:80",
  "http:x", "http:/x", "https:x", "file:x", "file:/x", "foo:x", "//\u00e9.example",
];

function rng(seed) {
  // mulberry32: small, fast and the same on every machine.
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function makeCorpus(count, seed = 20250101) {
  const random = rng(seed);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const mutate = (text) => {
    const points = [...text];
    const at = Math.floor(random() * (points.length + 1));
    points.splice(at, 0, pick(insertions));
    return points.join("");
  };
  const lines = new Set();
  // Every host once in a plain setting, then random combinations.
  for (const host of hosts) lines.add(JSON.stringify([`https://${host}/`]));
  while (lines.size < count) {
    const roll = random();
    let test;
    if (roll < 0.7) {
      let url = pick(edges) + pick(schemes) + pick(afterScheme) + pick(userinfos) + pick(hosts) +
        pick(ports) + pick(paths) + pick(queries) + pick(fragments) + pick(edges);
      if (random() < 0.4) url = mutate(url);
      test = [url];
    } else {
      let relative = pick(relatives) + pick(paths) + pick(queries) + pick(fragments);
      if (random() < 0.3) relative = mutate(relative);
      test = [relative, pick(bases)];
    }
    lines.add(JSON.stringify(test));
  }
  return [...lines];
}
