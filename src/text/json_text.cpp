/*
 * Parses JSON text in one pass of recursive descent, with the result type chosen by a builder:
 * TreeBuilder gives nodes with byte offsets and repeated keys, HeldValueBuilder gives nlohmann
 * values directly. Both run through the same Parser, so a text is accepted or refused with the
 * same message and offset whichever result is wanted. parse_value dispatches on the first byte and
 * calls the array and object functions, which call it back for their contents, all moving the one
 * shared position forward. The first fault ends the parse and travels up unchanged.
 * position_suffix later turns its offset into a line and column by scanning the text again.
 */
#include "text/json_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "text/error_flow.hpp"
#include "text/hex.hpp"
#include "text/utf8_check.hpp"

namespace pdv::text {
namespace {

// Only the four blanks JSON allows; std::isspace would also accept vertical tab and form feed, and
// depends on the locale.
bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends one code point as UTF-8.
void append_utf8(std::string& out, std::uint32_t cp) {
  // The limits are the largest values that 7, 11 and 16 payload bits can hold. U+00E9 takes the
  // second branch and becomes the bytes C3 A9. Surrogate values must not come in here;
  // parse_string pairs or refuses them first.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// For a number token that does not fit a double: true when it is too small
// (its first significant digit lies right of the decimal point after the
// exponent is applied), false when it is too large.
bool underflows(std::string_view token) {
  std::size_t e = token.find_first_of("eE");
  std::string_view mantissa = token.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = token.substr(e + 1);
    bool minus = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    // Capped at a billion on each digit, so an exponent of any length cannot overflow, while it
    // still outweighs the digits of any text of ordinary size.
    for (char c : digits) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (minus) exponent = -exponent;
  }
  if (!mantissa.empty() && mantissa.front() == '-') mantissa.remove_prefix(1);
  std::size_t dot = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
  // The power of ten of the first significant digit: 2 for 123, -3 for 0.005.
  long long order = 0;
  if (auto p = whole.find_first_not_of('0'); p != std::string_view::npos) {
    order = static_cast<long long>(whole.size() - p) - 1;
  } else if (auto q = fraction.find_first_not_of('0'); q != std::string_view::npos) {
    order = -static_cast<long long>(q) - 1;
  } else {
    // No significant digit at all: the number is zero whatever its exponent.
    return true;
  }
  // 123e-400 gives 2 - 400 = -398, too small; 1e400 gives 400, too large.
  return order + exponent < 0;
}

// What the parser builds: the text tree, which keeps positions and repeated
// keys, for the record readers' messages.
struct TreeBuilder {
  using Value = TextNode;
  // Relies on a default-built TextNode being of kind null.
  static Value null_value() { return {}; }
  static Value boolean_value(bool value) {
    TextNode node;
    node.kind = TextNode::Kind::boolean;
    node.boolean = value;
    return node;
  }
  static Value string_value(std::string&& text) {
    TextNode node;
    node.kind = TextNode::Kind::string;
    node.string = std::move(text);
    return node;
  }
  static Value unsigned_value(std::uint64_t value) {
    TextNode node;
    node.kind = TextNode::Kind::unsigned_integer;
    node.unsigned_integer = value;
    return node;
  }
  static Value negative_value(std::int64_t value) {
    TextNode node;
    node.kind = TextNode::Kind::negative_integer;
    node.negative_integer = value;
    return node;
  }
  static Value floating_value(double value) {
    TextNode node;
    node.kind = TextNode::Kind::floating;
    node.floating = value;
    return node;
  }
  static Value array_value() {
    TextNode node;
    node.kind = TextNode::Kind::array;
    return node;
  }
  static Value object_value() {
    TextNode node;
    node.kind = TextNode::Kind::object;
    return node;
  }
  // `begin` is the offset of the value's first byte and `end` the offset just past its last one.
  static void place(Value& value, std::size_t begin, std::size_t end) {
    value.begin = begin;
    value.end = end;
  }
  static void append(Value& array, Value&& element) { array.elements.push_back(std::move(element)); }
  // Appends without looking for an earlier member of that name. Both copies must survive for a
  // record reader to report the duplicate.
  static void add_member(Value& object, std::string&& key, std::size_t key_end, Value&& value) {
    object.members.push_back(TextMember{std::move(key), key_end, std::move(value)});
  }
};

// ... or the held value straight away, with no tree between: a node of the
// tree is several times the size of the value it holds, and a large offline
// snapshot's tree runs to hundreds of megabytes. A repeated key keeps its
// last value.
struct HeldValueBuilder {
  using Value = nlohmann::json;
  static Value null_value() { return nullptr; }
  static Value boolean_value(bool value) { return value; }
  static Value string_value(std::string&& text) { return std::move(text); }
  static Value unsigned_value(std::uint64_t value) { return value; }
  static Value negative_value(std::int64_t value) { return value; }
  static Value floating_value(double value) { return value; }
  // Made explicitly, because a default nlohmann value is null and an empty list would otherwise
  // come out as null. The same holds for the object below.
  static Value array_value() { return nlohmann::json::array(); }
  static Value object_value() { return nlohmann::json::object(); }
  // Held values have no room for offsets, so positions are dropped.
  static void place(Value&, std::size_t, std::size_t) {}
  static void append(Value& array, Value&& element) { array.push_back(std::move(element)); }
  static void add_member(Value& object, std::string&& key, std::size_t, Value&& value) {
    // operator[] finds an existing entry or creates one, so the assignment replaces the value of a
    // repeated key.
    object[std::move(key)] = std::move(value);
  }
};

// One parser serves one text and one call of document(), since the position is never reset.
// Functions that begin at a token expect pos_ on its first byte and leave it just past the last
// byte when they succeed.
template <class Builder>
class Parser {
 public:
  using Value = typename Builder::Value;
  explicit Parser(std::string_view text) : text_(text) {}

  // Blanks are skipped after the value before looking for leftovers: "1 " is accepted, while "1 2"
  // is refused with offset 3, just past the 2.
  std::expected<Value, ReadFault> document() {
    auto value = parse_value(0);
    if (!value) return value;
    skip_space();
    if (pos_ < text_.size()) return std::unexpected(peek_fault("trailing characters"));
    return value;
  }

 private:
  // A fault after taking bytes up to pos_.
  ReadFault fault(std::string message) const { return {std::move(message), pos_}; }
  // A fault found by looking at the byte at pos_ without taking it.
  ReadFault peek_fault(std::string message) const {
    // Counts the byte looked at as if it had been taken, so both kinds of fault point just past
    // the offending byte. The min keeps a fault at the end of the text from pointing beyond it.
    return {std::move(message), std::min(text_.size(), pos_ + 1)};
  }

  bool at_end() const { return pos_ >= text_.size(); }
  // Reads without a bounds check; call at_end() first.
  char peek() const { return text_[pos_]; }
  void skip_space() {
    while (!at_end() && is_json_space(peek())) ++pos_;
  }

  // `depth` is the number of arrays and objects already open around this value.
  std::expected<Value, ReadFault> parse_value(int depth) {
    skip_space();
    if (at_end()) return std::unexpected(peek_fault("EOF while parsing a value"));
    // Taken after the blanks, so a value's range starts at its own first byte.
    const std::size_t begin = pos_;
    std::expected<Value, ReadFault> value;
    switch (peek()) {
      case 'n':
        value = word("null", Builder::null_value());
        break;
      case 't':
        value = word("true", Builder::boolean_value(true));
        break;
      case 'f':
        value = word("false", Builder::boolean_value(false));
        break;
      case '"': {
        // parse_string expects the opening quote to be behind it.
        ++pos_;
        std::string text;
        PDV_CHECK(parse_string(text));
        value = Builder::string_value(std::move(text));
        break;
      }
      case '[':
        value = parse_array(depth + 1);
        break;
      case '{':
        value = parse_object(depth + 1);
        break;
      default:
        // A plus sign or a leading decimal point also ends here, as JSON numbers start with a
        // digit or a minus.
        if (peek() != '-' && !(peek() >= '0' && peek() <= '9')) return std::unexpected(peek_fault("expected value"));
        value = parse_number();
    }
    // Runs for scalars and containers alike, after their content is complete, so an array's range
    // includes its closing bracket.
    if (value) Builder::place(*value, begin, pos_);
    return value;
  }

  // A literal word whose first letter is at pos_.
  std::expected<Value, ReadFault> word(std::string_view letters, Value value) {
    PDV_CHECK(ident(letters));
    return value;
  }

  // The first letter is skipped unchecked because parse_value has already matched it. "nul" ends
  // in the EOF message, while "nux" is refused with offset 3, the wrong byte included.
  std::expected<void, ReadFault> ident(std::string_view word) {
    ++pos_;
    for (std::size_t k = 1; k < word.size(); ++k) {
      if (at_end()) return std::unexpected(fault("EOF while parsing a value"));
      char c = text_[pos_++];
      if (c != word[k]) return std::unexpected(fault("expected ident"));
    }
    return {};
  }

  std::expected<Value, ReadFault> parse_number() {
    std::size_t start = pos_;
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++pos_;
    }
    if (at_end()) return std::unexpected(fault("EOF while parsing a value"));
    if (peek() == '0') {
      ++pos_;
      // A leading zero must stand alone: 0 and 0.5 are fine, 01 is refused at the 1.
      if (!at_end() && peek() >= '0' && peek() <= '9') return std::unexpected(peek_fault("invalid number"));
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    } else {
      // Reached only after a minus, as in "-x". The bad byte is taken first so that the offset
      // covers it.
      ++pos_;
      return std::unexpected(fault("invalid number"));
    }
    std::size_t digits_end = pos_;
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++pos_;
      if (at_end()) return std::unexpected(fault("EOF while parsing a value"));
      // A decimal point needs a digit after it, so "1.e5" is refused at the e.
      if (!(peek() >= '0' && peek() <= '9')) return std::unexpected(peek_fault("invalid number"));
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      // An exponent makes the number floating point even when its value is whole: 1e2 is read as
      // 100.0 and an integer field refuses it.
      is_float = true;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (at_end()) return std::unexpected(fault("EOF while parsing a value"));
      if (!(peek() >= '0' && peek() <= '9')) return std::unexpected(peek_fault("invalid number"));
      while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    }
    std::string_view token = text_.substr(start, pos_ - start);
    if (!is_float) {
      // The digits without the sign, because from_chars accepts no minus for an unsigned type.
      std::string_view digits = text_.substr(negative ? start + 1 : start, digits_end - (negative ? start + 1 : start));
      std::uint64_t magnitude = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
      // Fails for magnitudes above 18446744073709551615. Those fall through to the double below,
      // so 18446744073709551616 is read as a rounded floating-point value and not refused.
      if (error == std::errc() && end == digits.data() + digits.size()) {
        if (!negative) return Builder::unsigned_value(magnitude);
        // "-0" and magnitudes beyond the signed range are floating point.
        if (magnitude != 0 && magnitude <= std::uint64_t{1} << 63) {
          // 2^63 does not fit a signed 64-bit integer before it is negated, so
          // -9223372036854775808 is given directly as the minimum.
          return Builder::negative_value(magnitude == std::uint64_t{1} << 63
                                             ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(magnitude));
        }
      }
    }
    double value = 0;
    // The whole token, sign included, is converted here. from_chars ignores the locale, so the
    // decimal point is a dot everywhere.
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error == std::errc::result_out_of_range) {
      // Too small reads as zero; too large is refused.
      if (!underflows(token)) return std::unexpected(fault("number out of range"));
      // The sign survives underflow: -1e-400 becomes -0.0.
      value = negative ? -0.0 : 0.0;
    } else if (error != std::errc() || !std::isfinite(value)) {
      return std::unexpected(fault("number out of range"));
    }
    return Builder::floating_value(value);
  }

  std::expected<std::uint32_t, ReadFault> hex4() {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return std::unexpected(fault("EOF while parsing a string"));
      const int digit = hex_digit_value(text_[pos_++]);
      if (digit < 0) return std::unexpected(fault("invalid escape"));
      value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
  }

  // After the opening quote.
  std::expected<void, ReadFault> parse_string(std::string& out) {
    for (;;) {
      if (at_end()) return std::unexpected(fault("EOF while parsing a string"));
      // Unsigned, so that bytes of multi-byte characters do not fall under the control character
      // test below.
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return {};
      }
      if (c < 0x20) {
        ++pos_;
        // A raw line break or tab inside a string is refused; it has to be written as an escape.
        return std::unexpected(fault("control character (\\u0000-\\u001F) found while parsing a string"));
      }
      if (c == '\\') {
        ++pos_;
        if (at_end()) return std::unexpected(fault("EOF while parsing a string"));
        char e = text_[pos_++];
        switch (e) {
          case '"': out.push_back('"'); break;
          case '\\': out.push_back('\\'); break;
          case '/': out.push_back('/'); break;
          case 'b': out.push_back('\b'); break;
          case 'f': out.push_back('\f'); break;
          case 'n': out.push_back('\n'); break;
          case 'r': out.push_back('\r'); break;
          case 't': out.push_back('\t'); break;
          case 'u': {
            PDV_TAKE(first, hex4());
            std::uint32_t cp = *first;
            // The range DC00 to DFFF is the second half of a surrogate pair and cannot come first.
            if (cp >= 0xDC00 && cp <= 0xDFFF) return std::unexpected(fault("lone leading surrogate in hex escape"));
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (at_end() || peek() != '\\' || pos_ + 1 >= text_.size() || text_[pos_ + 1] != 'u') {
                return std::unexpected(fault("unexpected end of hex escape"));
              }
              pos_ += 2;
              PDV_TAKE(second, hex4());
              if (*second < 0xDC00 || *second > 0xDFFF) {
                return std::unexpected(fault("lone leading surrogate in hex escape"));
              }
              // Each half carries ten bits above the 0x10000 base. D83D DE00 gives 0x10000 + (0x3D
              // << 10) + 0x200 = 0x1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
            }
            append_utf8(out, cp);
            break;
          }
          default:
            return std::unexpected(fault("invalid escape"));
        }
        continue;
      }
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        ++pos_;
        continue;
      }
      // Checks the sequence that starts here; zero means it is not valid UTF-8. A valid one is
      // copied as a whole, so `out` never holds part of a character.
      std::size_t length = utf8_sequence_length(text_, pos_);
      if (length == 0) {
        ++pos_;
        return std::unexpected(fault("invalid unicode code point"));
      }
      out.append(text_.substr(pos_, length));
      pos_ += length;
    }
  }

  std::expected<Value, ReadFault> parse_array(int depth) {
    // Tested before going deeper, so nested brackets cannot exhaust the call stack. The outermost
    // array has depth 1, which allows kMaxJsonDepth - 1 open levels.
    if (depth >= kMaxJsonDepth) return std::unexpected(peek_fault("recursion limit exceeded"));
    Value array = Builder::array_value();
    ++pos_;
    skip_space();
    // The empty array is settled here because the loop always expects an element first.
    if (!at_end() && peek() == ']') {
      ++pos_;
      return array;
    }
    for (;;) {
      PDV_TAKE(element, parse_value(depth));
      Builder::append(array, std::move(*element));
      skip_space();
      if (at_end()) return std::unexpected(peek_fault("EOF while parsing a list"));
      if (peek() == ']') {
        ++pos_;
        return array;
      }
      if (peek() != ',') return std::unexpected(peek_fault("expected `,` or `]`"));
      ++pos_;
      skip_space();
      // Gives "[1,]" its own message; parse_value would report "expected value" at the bracket. If
      // the text ends after the comma, parse_value reports the EOF.
      if (!at_end() && peek() == ']') return std::unexpected(peek_fault("trailing comma"));
    }
  }

  // Shares its depth count with arrays, so the limit applies to any mix of the two.
  std::expected<Value, ReadFault> parse_object(int depth) {
    if (depth >= kMaxJsonDepth) return std::unexpected(peek_fault("recursion limit exceeded"));
    Value object = Builder::object_value();
    ++pos_;
    skip_space();
    if (!at_end() && peek() == '}') {
      ++pos_;
      return object;
    }
    for (;;) {
      // Blanks are already skipped on both ways into the loop, from the opening brace and from a
      // comma, so the next byte must open a key.
      if (at_end()) return std::unexpected(peek_fault("EOF while parsing an object"));
      if (peek() != '"') return std::unexpected(peek_fault("key must be a string"));
      ++pos_;
      std::string key;
      PDV_CHECK(parse_string(key));
      skip_space();
      // Taken after the blanks behind the key, which makes it the offset of the colon: in {"a" :
      // 1} it is 5, not 4. Faults about the key itself are placed here.
      const std::size_t key_end = pos_;
      if (at_end()) return std::unexpected(peek_fault("EOF while parsing an object"));
      if (peek() != ':') return std::unexpected(peek_fault("expected `:`"));
      ++pos_;
      PDV_TAKE(value, parse_value(depth));
      // The member is added only once its value is complete, so a fault inside the value leaves no
      // half-built entry.
      Builder::add_member(object, std::move(key), key_end, std::move(*value));
      skip_space();
      if (at_end()) return std::unexpected(peek_fault("EOF while parsing an object"));
      if (peek() == '}') {
        ++pos_;
        return object;
      }
      if (peek() != ',') return std::unexpected(peek_fault("expected `,` or `}`"));
      ++pos_;
      skip_space();
      if (!at_end() && peek() == '}') return std::unexpected(peek_fault("trailing comma"));
    }
  }

  // A view, not a copy: the caller's text has to stay alive while the parser runs.
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::expected<TextNode, ReadFault> parse_json_text_tree(std::string_view text) {
  return Parser<TreeBuilder>(text).document();
}

std::string position_suffix(std::string_view text, std::size_t at) {
  // Guards the loop below against an offset beyond the text.
  at = std::min(at, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(at - line_start);
}

// Copies the node and everything under it, one call per nesting level; offsets are lost.
nlohmann::json text_node_to_json(const TextNode& node) {
  switch (node.kind) {
    case TextNode::Kind::null: return nullptr;
    case TextNode::Kind::boolean: return node.boolean;
    case TextNode::Kind::negative_integer: return node.negative_integer;
    case TextNode::Kind::unsigned_integer: return node.unsigned_integer;
    case TextNode::Kind::floating: return node.floating;
    case TextNode::Kind::string: return node.string;
    case TextNode::Kind::array: {
      nlohmann::json array = nlohmann::json::array();
      for (const auto& element : node.elements) array.push_back(text_node_to_json(element));
      return array;
    }
    case TextNode::Kind::object: {
      nlohmann::json object = nlohmann::json::object();
      // Members are assigned in text order, so the last of several equal keys wins, just as when
      // the text is parsed straight into a held value.
      for (const auto& member : node.members) object[member.key] = text_node_to_json(member.value);
      return object;
    }
  }
  return nullptr;
}

std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text) {
  auto value = Parser<HeldValueBuilder>(text).document();
  // The position is added here because the caller gets only a string and can no longer reach the
  // offset.
  if (!value) return std::unexpected(value.error().message + position_suffix(text, value.error().at.value_or(0)));
  return std::move(*value);
}

}  // namespace pdv::text
