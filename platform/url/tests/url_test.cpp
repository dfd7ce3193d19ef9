// The accessors beyond the URL API's getters, what a destination check sees for look-alike
// inputs, UTS 46 rules the WPT data touches little, ill-formed UTF-8 and the form format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/url/url.h"

namespace orvane::url {
namespace {

struct HostCase {
  const char* input;
  HostKind kind;
  const char* hostname;
};

TEST(Url, HostKinds) {
  const HostCase cases[] = {
      {"https://Example.COM./", HostKind::domain, "example.com."},
      {"https://0x7f.1/", HostKind::ipv4, "127.0.0.1"},
      {"https://[0:0::1]/", HostKind::ipv6, "[::1]"},
      {"foo://H%41st/", HostKind::opaque, "H%41st"},
      {"file:///etc/hosts", HostKind::empty, ""},
      {"file://localhost/etc/hosts", HostKind::empty, ""},
      {"foo:///x", HostKind::empty, ""},
      {"foo:/x", HostKind::none, ""},
      {"mailto:a@b", HostKind::none, ""},
  };
  for (const HostCase& c : cases) {
    const std::optional<Url> url = parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->host_kind(), c.kind) << c.input;
    EXPECT_EQ(url->hostname(), c.hostname) << c.input;
  }
}

TEST(Url, PortsAndFlags) {
  const std::optional<Url> default_port = parse("https://a.example:0443/");
  ASSERT_TRUE(default_port);
  EXPECT_EQ(default_port->href(), "https://a.example/");
  EXPECT_EQ(default_port->port(), "");
  EXPECT_EQ(default_port->port_number(), std::nullopt);

  const std::optional<Url> url = parse("https://u:p@a.example:8443/x?#");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->port(), "8443");
  EXPECT_EQ(url->port_number(), 8443);
  EXPECT_EQ(url->host(), "a.example:8443");
  EXPECT_TRUE(url->has_credentials());
  EXPECT_TRUE(url->has_query());
  EXPECT_TRUE(url->has_fragment());
  EXPECT_EQ(url->search(), "");
  EXPECT_EQ(url->hash(), "");
  EXPECT_TRUE(url->is_special());
  EXPECT_FALSE(url->has_opaque_path());

  const std::optional<Url> opaque = parse("mailto:a@b.example");
  ASSERT_TRUE(opaque);
  EXPECT_TRUE(opaque->has_opaque_path());
  EXPECT_FALSE(opaque->is_special());
  EXPECT_FALSE(opaque->has_query());
  EXPECT_FALSE(opaque->has_credentials());
  EXPECT_EQ(opaque->pathname(), "a@b.example");
}

TEST(Url, Origins) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://a.example:8443/x", "https://a.example:8443"},
      {"ws://a.example:80/", "ws://a.example"},
      {"blob:https://a.example/uuid", "https://a.example"},
      {"blob:ftp://a.example/", "null"},
      {"file:///x", "null"},
      {"foo://a.example/", "null"},
  };
  for (const auto& [input, origin] : cases) {
    const std::optional<Url> url = parse(input);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->origin(), origin) << input;
  }
}

// What a check on scheme, credentials and host reads from inputs built to mislead it.
TEST(Url, LookAlikeInputsAsADestinationCheckSeesThem) {
  struct Case {
    const char* input;
    const char* href;  // nullptr: failure
  };
  const Case cases[] = {
      {"https://good.example\\@evil.example/", "https://good.example/@evil.example/"},
      {"https://good.example@evil.example/", "https://good.example@evil.example/"},
      {"https://evil.example%2Egood.example/", "https://evil.example.good.example/"},
      {"https://\xEF\xBD\x87ood.example/", "https://good.example/"},  // full-width g
      {"https://good\xE3\x80\x82"
       "example/",
       "https://good.example/"},                                         // ideographic full stop
      {"https://g\xD0\xBEod.example/", "https://xn--god-sed.example/"},  // Cyrillic o
      {"ht\ttps://good.exam\nple/", "https://good.example/"},
      {"https:good.example", "https://good.example/"},
      {"https://2130706433/", "https://127.0.0.1/"},
      {"https://1.2.3.256.example.0x/", nullptr},
      {"https://good.example:65536/", nullptr},
      {"https://exa mple/", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = parse(c.input);
    if (c.href == nullptr) {
      EXPECT_FALSE(url) << c.input;
    } else {
      ASSERT_TRUE(url) << c.input;
      EXPECT_EQ(url->href(), c.href) << c.input;
    }
  }
}

TEST(Url, TwoSpellingsOfOneUrlAreEqual) {
  EXPECT_EQ(parse("HTTPS://A.example"), parse("https://a.example:443/"));
  EXPECT_NE(parse("https://a.example/"), parse("https://a.example/?"));
}

TEST(Url, IllFormedUtf8ReadsAsReplacementCharacters) {
  const std::optional<Url> url = parse("https://a.example/\xFF\xE2\x82?\xC0#\xED\xA0\x80");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname(), "/%EF%BF%BD%EF%BF%BD");
  EXPECT_EQ(url->search(), "?%EF%BF%BD");
  EXPECT_EQ(url->hash(), "#%EF%BF%BD%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(parse("https://a\xFF.example/"));  // U+FFFD is not allowed in a domain
}

TEST(DomainToAscii, Uts46Rules) {
  struct Case {
    const char* input;
    const char* output;  // nullptr: failure
  };
  const Case cases[] = {
      {"B\xC3\xBC"
       "cher.Example",
       "xn--bcher-kva.example"},
      {"fa\xC3\x9F.de", "xn--fa-hia.de"},  // nontransitional: sharp s kept
      {"\xE2\x84\xAA"
       "elvin.example",
       "kelvin.example"},                                // Kelvin sign maps to k
      {"xn--a.example", "xn--a.example"},                // ASCII is only lower-cased
      {"xn--a.\xC3\xA9", nullptr},                       // otherwise bad Punycode fails
      {"\xD7\x90\xD7\x91.example", "xn--4dbc.example"},  // right-to-left label
      {"a\xD7\x90.example", nullptr},                    // bidi: left-to-right label holding R
      {"\xD7\x90"
       "1a.example",
       nullptr},  // bidi: L inside a right-to-left label
      {"\xD9\xA1"
       "1.example",
       nullptr},  // bidi: AN and EN, or starting with a number
      {"a\xE2\x80\x8D"
       "b.example",
       nullptr},  // ZWJ without virama
      {"\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D\xE0\xA4\xB7", "xn--11b2ezcw70k"},  // ZWJ after virama
      {"\xD8\xA8\xE2\x80\x8C\xD8\xA8", "xn--ngba799q"},  // ZWNJ between dual-joining letters
      {"a\xE2\x80\x8C"
       "b",
       nullptr},  // ZWNJ between non-joining letters
      {"\xCC\x88"
       "a.example",
       nullptr},              // label starting with a combining mark
      {"\xC2\xAD", nullptr},  // only ignored code points: empty result
      {"a%b", nullptr},       // forbidden domain code point
  };
  for (const Case& c : cases) {
    const std::optional<std::string> ascii = domain_to_ascii(c.input);
    if (c.output == nullptr) {
      EXPECT_FALSE(ascii) << c.input << " gave " << ascii.value_or("");
    } else {
      EXPECT_EQ(ascii, std::optional<std::string>(c.output)) << c.input;
    }
  }
}

TEST(FormUrlencoded, Serialize) {
  const std::vector<FormField> fields = {
      {"a b", "c&d=e"}, {"\xC3\xA9", "~!*-._'()"}, {"", ""}, {"bad", "\xFF"}};
  EXPECT_EQ(form_urlencoded_serialize(fields),
            "a+b=c%26d%3De&%C3%A9=%7E%21*-._%27%28%29&=&bad=%EF%BF%BD");
  EXPECT_EQ(form_urlencoded_serialize({}), "");
}

TEST(FormUrlencoded, Parse) {
  const std::vector<FormField> expected = {{"a", "b"},   {"c", ""},       {"", "d"},
                                           {"e", "f=g"}, {"x y", "A%zz"}, {"bad", "\xEF\xBF\xBD"}};
  EXPECT_EQ(form_urlencoded_parse("a=b&&c&=d&e=f=g&x+y=%41%zz&bad=%FF"), expected);
  EXPECT_TRUE(form_urlencoded_parse("").empty());
}

}  // namespace
}  // namespace orvane::url
